#include "platform/toolkit/qt/QtPrintArea.h"

#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

namespace tk::qt {

// Paints what is painted on the area onto the sheet, scaled to the sheet's
// dots and moved by the margins.
class SheetEngine final : public QPaintEngine {
public:
    SheetEngine(QPrinter& sheet, double scale, QPoint origin)
        : QPaintEngine(AllFeatures),
          m_sheet(sheet),
          m_origin(QTransform::fromScale(scale, scale) * QTransform::fromTranslate(origin.x(), origin.y())) {}

    bool begin(QPaintDevice*) override {
        if (!m_painter.begin(&m_sheet)) return false;
        m_painter.setTransform(m_origin);
        return true;
    }
    bool end() override { return m_painter.end(); }
    bool newPage() { return m_painter.isActive() && m_sheet.newPage(); }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override {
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
        m_painter.drawImage(r, image, sr, flags);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override {
        m_painter.drawPixmap(r, pixmap, sr);
    }
    void drawPath(const QPainterPath& path) override { m_painter.drawPath(path); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (mode == PolylineMode) {
            m_painter.drawPolyline(points, count);
        } else {
            m_painter.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
    }

private:
    QPrinter& m_sheet;
    const QTransform m_origin;
    QPainter m_painter;
};

namespace {

QPageLayout withMargins(QPageLayout layout) {
    layout.setMode(QPageLayout::StandardMode);
    return layout;
}

}  // namespace

PrintArea::PrintArea(QPrinter& sheet, int resolution) : QPrinter(QPrinter::HighResolution) {
    const QPageLayout layout = withMargins(sheet.pageLayout());
    const int dots = sheet.resolution();
    if (resolution <= 0) resolution = dots;
    m_engine = std::make_unique<SheetEngine>(sheet, double(dots) / resolution, layout.paintRectPixels(dots).topLeft());
    sheet.setFullPage(true);
    setOutputFormat(QPrinter::PdfFormat);
    setResolution(resolution);
    // Exactly that size: a standard one near it would not fit.
    setPageLayout(QPageLayout(QPageSize(layout.paintRect(QPageLayout::Point).size(), QPageSize::Point, QString(),
                                        QPageSize::ExactMatch),
                              QPageLayout::Portrait, QMarginsF()));
    setFullPage(true);
    setPageRanges(sheet.pageRanges());
    setPageOrder(sheet.pageOrder());
    setColorMode(sheet.colorMode());
}

PrintArea::PrintArea(std::shared_ptr<QPrinter> sheet, int resolution) : PrintArea(*sheet, resolution) {
    m_shared = std::move(sheet);
}

PrintArea::~PrintArea() = default;

QPaintEngine* PrintArea::paintEngine() const { return m_engine.get(); }

bool PrintArea::newPage() { return m_engine->newPage(); }

}  // namespace tk::qt
