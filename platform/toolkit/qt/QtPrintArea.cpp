#include "platform/toolkit/qt/QtPrintArea.h"

#include <QPageLayout>
#include <QPageRanges>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>

#include <dlfcn.h>

#include <mutex>

namespace tk::qt {

namespace {

// Why the printing system refused the last job this thread handed it, or
// nothing. Qt hands a sheet's file to its queue when its painter ends and
// drops the answer; the printing library keeps it for the thread. The
// library is there only when Qt has loaded it for a printer.
QString refusalOfLastJob() {
    void* library = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return {};
    using Status = int (*)();
    using Text = const char* (*)();
    QString refusal;
    auto status = reinterpret_cast<Status>(::dlsym(library, "cupsLastError"));
    auto text = reinterpret_cast<Text>(::dlsym(library, "cupsLastErrorString"));
    // Every successful status is below 0x100.
    if (status != nullptr && status() >= 0x100) {
        const char* said = text != nullptr ? text() : nullptr;
        refusal = said != nullptr && *said != '\0' ? QString::fromUtf8(said) : QStringLiteral("refused");
    }
    ::dlclose(library);
    return refusal;
}

}  // namespace

// Paints what is painted on the area onto the sheet, scaled to the sheet's
// dots and moved by the margins, for the pages the sheet asks for. Runs on
// the engine's printing thread; what it found out is read on another.
class SheetEngine final : public QPaintEngine {
public:
    SheetEngine(QPrinter& sheet, double scale, QPoint origin, int pages)
        : QPaintEngine(AllFeatures),
          m_sheet(sheet),
          m_origin(QTransform::fromScale(scale, scale) * QTransform::fromTranslate(origin.x(), origin.y())),
          m_ranges(sheet.pageRanges()),
          m_lastFirst(sheet.pageOrder() == QPrinter::LastPageFirst),
          m_pages(pages),
          // The sheets go to a queue when their painter ends, unless they
          // are a file or a preview's pictures.
          m_queued(sheet.outputFormat() == QPrinter::NativeFormat && sheet.outputFileName().isEmpty()) {}

    bool begin(QPaintDevice*) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_thread = QThread::currentThread();
            m_made = 0;
        }
        m_sheets = 0;
        return startPage();
    }
    bool end() override {
        if (!m_painter.isActive()) return true;
        const bool ended = m_painter.end();
        const QString refusal = m_queued ? refusalOfLastJob() : QString();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!refusal.isEmpty()) m_failure = refusal;
        return ended;
    }
    bool newPage() { return startPage(); }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override {
        if (!m_painter.isActive()) return;
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform) m_painter.setTransform(state.transform() * m_origin);
        if (dirty & DirtyPen) m_painter.setPen(state.pen());
        if (dirty & DirtyBrush) m_painter.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin) m_painter.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyBackground) m_painter.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode) m_painter.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyHints) {
            m_painter.setRenderHints(m_painter.renderHints(), false);
            m_painter.setRenderHints(state.renderHints());
        }
        if (dirty & DirtyOpacity) m_painter.setOpacity(state.opacity());
        if (dirty & DirtyCompositionMode) m_painter.setCompositionMode(state.compositionMode());
        if (dirty & DirtyClipRegion) m_painter.setClipRegion(state.clipRegion(), state.clipOperation());
        if (dirty & DirtyClipPath) m_painter.setClipPath(state.clipPath(), state.clipOperation());
        if (dirty & DirtyClipEnabled) m_painter.setClipping(state.isClipEnabled());
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override {
        if (m_keep) m_painter.drawImage(r, image, sr, flags);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override {
        if (m_keep) m_painter.drawPixmap(r, pixmap, sr);
    }
    void drawPath(const QPainterPath& path) override {
        if (m_keep) m_painter.drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (!m_keep) return;
        if (mode == PolylineMode) {
            m_painter.drawPolyline(points, count);
        } else {
            m_painter.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
    }

    int made() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_made;
    }
    QString failure() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }
    QPointer<QThread> thread() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }

private:
    // The engine starts its next page: it goes on a sheet of its own when
    // the sheet asks for it, and is dropped otherwise.
    bool startPage() {
        int made = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            made = ++m_made;
        }
        const int number = m_lastFirst && m_pages > 0 ? m_pages + 1 - made : made;
        m_keep = m_pages != PrintArea::COUNT_ONLY &&
                 (m_ranges.isEmpty() || (m_lastFirst && m_pages == 0) || m_ranges.contains(number));
        if (!m_keep) return true;
        if (m_sheets++ > 0) return m_painter.isActive() && m_sheet.newPage();
        if (!m_painter.begin(&m_sheet)) return false;
        m_painter.setTransform(m_origin);
        return true;
    }

    QPrinter& m_sheet;
    const QTransform m_origin;
    const QPageRanges m_ranges;
    const bool m_lastFirst;
    const int m_pages;
    const bool m_queued;
    QPainter m_painter;
    bool m_keep = false;
    int m_sheets = 0;
    mutable std::mutex m_mutex;
    int m_made = 0;
    QString m_failure;
    QPointer<QThread> m_thread;
};

namespace {

QPageLayout withMargins(QPageLayout layout) {
    layout.setMode(QPageLayout::StandardMode);
    return layout;
}

}  // namespace

PrintArea::PrintArea(QPrinter& sheet, int resolution, int pages) : QPrinter(QPrinter::HighResolution) {
    const QPageLayout layout = withMargins(sheet.pageLayout());
    const int dots = sheet.resolution();
    if (resolution <= 0) resolution = dots;
    m_engine = std::make_unique<SheetEngine>(sheet, double(dots) / resolution,
                                             layout.paintRectPixels(dots).topLeft(), pages);
    sheet.setFullPage(true);
    setOutputFormat(QPrinter::PdfFormat);
    setResolution(resolution);
    // Exactly that size: a standard one near it would not fit.
    setPageLayout(QPageLayout(QPageSize(layout.paintRect(QPageLayout::Point).size(), QPageSize::Point, QString(),
                                        QPageSize::ExactMatch),
                              QPageLayout::Portrait, QMarginsF()));
    setFullPage(true);
    // Every page, in the sheet's order; the engine picks none itself.
    setPageRanges(QPageRanges());
    setPageOrder(sheet.pageOrder());
    setColorMode(sheet.colorMode());
}

PrintArea::PrintArea(std::shared_ptr<QPrinter> sheet, int resolution, int pages)
    : PrintArea(*sheet, resolution, pages) {
    m_shared = std::move(sheet);
}

PrintArea::~PrintArea() = default;

QPaintEngine* PrintArea::paintEngine() const { return m_engine.get(); }

bool PrintArea::newPage() { return m_engine->newPage(); }

int PrintArea::pagesMade() const { return m_engine->made(); }

QString PrintArea::failure() const { return m_engine->failure(); }

QPointer<QThread> PrintArea::paintingThread() const { return m_engine->thread(); }

void PrintArea::release(std::shared_ptr<PrintArea> area) {
    if (!area) return;
    // The engine's thread goes on the user-interface thread, once it ended.
    QPointer<QThread> thread = area->paintingThread();
    if (thread && thread != QThread::currentThread()) {
        QObject::connect(thread.data(), &QObject::destroyed, [area] {});
    }
}

}  // namespace tk::qt
