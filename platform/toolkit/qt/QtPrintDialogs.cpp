#include "platform/toolkit/qt/QtPrintDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

#include <memory>
#include <utility>

namespace tk::qt {

namespace {

// Where Qt's printer engine keeps the job options of the printing system.
constexpr auto CUPS_OPTIONS = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The controls of Qt's page widget, by the names Qt gives them.
struct PageWidgets {
    QComboBox* size;
    QComboBox* units;
    QRadioButton* portrait;
    QRadioButton* landscape;
    QDoubleSpinBox* width;
    QDoubleSpinBox* height;
    QDoubleSpinBox* left;
    QDoubleSpinBox* top;
    QDoubleSpinBox* right;
    QDoubleSpinBox* bottom;
};

std::optional<PageWidgets> pageWidgets(QWidget& host) {
    auto spin = [&host](const char* name) { return host.findChild<QDoubleSpinBox*>(QLatin1StringView(name)); };
    PageWidgets page{host.findChild<QComboBox*>(QStringLiteral("pageSizeCombo")),
                     host.findChild<QComboBox*>(QStringLiteral("unitCombo")),
                     host.findChild<QRadioButton*>(QStringLiteral("portrait")),
                     host.findChild<QRadioButton*>(QStringLiteral("landscape")),
                     spin("pageWidth"), spin("pageHeight"), spin("leftMargin"), spin("topMargin"),
                     spin("rightMargin"), spin("bottomMargin")};
    if (!page.size || !page.units || !page.portrait || !page.landscape || !page.width || !page.height || !page.left ||
        !page.top || !page.right || !page.bottom) {
        return std::nullopt;
    }
    return page;
}

QPageLayout::Unit unitOf(const PageWidgets& page) { return page.units->currentData().value<QPageLayout::Unit>(); }

// The size box's entry for paper: its own name first (a printer may list
// two names for one size), else the same size.
int sizeIndex(const QComboBox& box, const QPageSize& paper) {
    int same = -1;
    for (int i = 0; i < box.count(); ++i) {
        const QPageSize entry = box.itemData(i).value<QPageSize>();
        if (!entry.isValid() || !entry.isEquivalentTo(paper)) continue;
        if (entry.key() == paper.key()) return i;
        if (same < 0) same = i;
    }
    return same;
}

// Puts layout into the page widget as a user would; answers whether its
// paper is among the sizes offered (else the box keeps what it shows).
bool showLayout(const PageWidgets& page, const QPageLayout& layout) {
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    // The widget follows clicks, not checks.
    if (page.landscape->isChecked() != landscape) (landscape ? page.landscape : page.portrait)->click();
    const int index = sizeIndex(*page.size, layout.pageSize());
    if (index >= 0) page.size->setCurrentIndex(index);
    // After the paper: a new paper sets the margins' bounds.
    const QMarginsF margins = layout.margins(unitOf(page));
    page.left->setValue(margins.left());
    page.top->setValue(margins.top());
    page.right->setValue(margins.right());
    page.bottom->setValue(margins.bottom());
    return index >= 0;
}

// The layout the page widget shows.
QPageLayout shownLayout(const PageWidgets& page) {
    const QPageLayout::Unit unit = unitOf(page);
    const bool landscape = page.landscape->isChecked();
    QPageSize paper = page.size->currentData().value<QPageSize>();
    if (!paper.isValid()) {
        // The custom entry: its width and height as shown, turned.
        QSizeF size(page.width->value(), page.height->value());
        if (landscape) size.transpose();
        paper = QPageSize(size, QPageSize::Unit(unit));
    }
    return QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.left->value(), page.top->value(), page.right->value(), page.bottom->value()),
                       unit);
}

// Watches the print dialog's Properties: each opens on the printer's layout
// until the user accepts it; on the dialog's OK, the layout is put back
// unless Properties still standing were accepted.
class LayoutKeeper : public QObject {
public:
    LayoutKeeper(QPrintDialog& dialog, QPageLayout layout) : QObject(&dialog), m_layout(std::move(layout)) {
        dialog.installEventFilter(this);
        QPrinter* printer = dialog.printer();
        connect(&dialog, &QDialog::accepted, this, [this, printer] {
            // Properties go when another printer is chosen.
            if (!m_accepted) keepLayout(*printer, m_layout);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished) {
            // Polished as it is first shown, made whole by then.
            auto* properties = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child());
            if (properties && pageWidgets(*properties)) {
                properties->installEventFilter(this);
                connect(properties, &QDialog::accepted, this, [this, properties] { m_accepted = properties; });
            }
        } else if (event->type() == QEvent::Show && watched != parent()) {
            // A cancel takes the widget back to what Qt made of the layout.
            auto* properties = static_cast<QDialog*>(watched);
            if (m_accepted != properties) showLayout(*pageWidgets(*properties), m_layout);
        }
        return false;
    }

private:
    QPageLayout m_layout;
    QPointer<QDialog> m_accepted;
};

}  // namespace

QPageSize paperOf(const QString& printerName) {
    const QPrinterInfo info =
        printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (!info.isNull() && info.defaultPageSize().isValid()) return info.defaultPageSize();
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                         : QPageSize::A4);
}

void keepLayout(QPrinter& printer, const QPageLayout& layout) {
    if (printer.setPageLayout(layout)) return;
    printer.setPageOrientation(layout.orientation());
    printer.setPageSize(layout.pageSize());
    printer.setPageMargins(layout.margins(), layout.units());
}

std::optional<PageSetupChoice> runPageSetup(QWidget* parent, const QPageLayout& remembered, bool paperChosen,
                                            const std::function<int(QDialog&)>& exec) {
    QPrinter printer(QPrinter::HighResolution);
    QPageLayout shown = remembered;
    if (!paperChosen) shown.setPageSize(paperOf(printer.printerName()));
    // What the printer refuses here is put into the dialog below.
    keepLayout(printer, shown);
    QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(&printer, parent);
    // Pages per sheet are a job's choice (the print dialog's Properties):
    // Page Setup would not keep them.
    if (auto* perSheet = dialog->findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo"))) {
        perSheet->parentWidget()->hide();
    }
    const std::optional<PageWidgets> page = pageWidgets(*dialog);
    bool shownAgain = false;
    bool picked = false;
    if (page) {
        shownAgain = showLayout(*page, shown);
        // Picked in the box: a new entry, or the one shown taken again.
        QObject::connect(page->size, &QComboBox::currentIndexChanged, dialog, [&picked] { picked = true; });
        QObject::connect(page->size, &QComboBox::activated, dialog, [&picked] { picked = true; });
    }
    const int result = exec(*dialog);
    // Its window may have taken it along.
    if (!dialog) return std::nullopt;
    const std::unique_ptr<QPageSetupDialog> owned(dialog.data());
    if (result != QDialog::Accepted) return std::nullopt;
    // A Qt whose widget has other names: what it gave the printer.
    if (!page) return PageSetupChoice{printer.pageLayout(), paperChosen};
    return PageSetupChoice{shownLayout(*page), picked || (paperChosen && shownAgain)};
}

void preparePrintDialog(QPrintDialog& dialog) {
    QPrinter* printer = dialog.printer();
    new LayoutKeeper(dialog, printer->pageLayout());
    auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
    // Qt without the printing system has no such field.
    if (!pages || !field) return;
    // OK checks the printer's ranges before it puts the field's there: they
    // go there as the field changes (none for text that is no ranges, which
    // OK then refuses as it should). Its own setting-up follows.
    auto follow = [printer, pages, field] {
        if (pages->isChecked()) printer->setPageRanges(QPageRanges::fromString(field->text()));
    };
    QObject::connect(field, &QLineEdit::textChanged, &dialog, follow);
    QObject::connect(pages, &QRadioButton::toggled, &dialog, follow);
    QObject::connect(&dialog, &QDialog::rejected, &dialog,
                     [printer, before = printer->pageRanges()] { printer->setPageRanges(before); });
}

QStringList cupsJobOptions(const QPrinter& printer) {
    return printer.printEngine()->property(CUPS_OPTIONS).toStringList();
}

}  // namespace tk::qt
