#pragma once
// Qt's page-setup and print dialogs, made to keep what the user chose in
// them on a printer of the printing system.
//
// Qt 6.4's page widget (in Page Setup and in the print dialog's Properties)
// fills its size box from the printer and on the way takes a 0 x 0 paper
// that clamps every margin to 0; it then shows the printer's default paper,
// whatever the layout it was given. Page Setup's OK hands the printer that
// layout, which the printer refuses whole (margins inside its unprintable
// edge): the paper picked is lost, while the orientation, set apart, stays.
// The print dialog's OK lets the hidden Properties hand over the default
// paper with the printer's least margins. Its "Pages" field is checked
// against the printer's page ranges before the field's ranges are put there,
// so every entry is refused.

#include <QPageLayout>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace tk::qt {

struct PageSetupChoice {
    // Paper, orientation and margins as the dialog showed them on OK.
    QPageLayout layout;
    // The paper shown is one the user picked in the size box: this time, or
    // before and shown again.
    bool paperChosen = false;
};

// Runs Page Setup for the default printer (or for none) on remembered, on
// the printer's own paper unless paperChosen. exec runs the modal dialog
// and answers its result. Nothing when the dialog was not accepted or was
// deleted under its loop.
std::optional<PageSetupChoice> runPageSetup(QWidget* parent, const QPageLayout& remembered, bool paperChosen,
                                            const std::function<int(QDialog&)>& exec);

// Call before the print dialog runs. Its "Pages" field then takes "2-3",
// "2", "1,3" and leaves them in the printer's pageRanges(); the printer
// keeps the page layout it had unless the user changed it under Properties
// and accepted there.
void preparePrintDialog(QPrintDialog& dialog);

// The paper a printer takes unless told otherwise (the default printer's
// for none named); with no printer at all, the one usual where the user is.
QPageSize paperOf(const QString& printerName);

// Sets layout on printer, or as much of it as the printer takes (a paper it
// lacks, margins inside its unprintable edge).
void keepLayout(QPrinter& printer, const QPageLayout& layout);

// The job options the print dialog left on a printer of the printing
// system: name, value, name, value... Copies, collation, sides, paper and
// orientation are not among them: they are the printer's own settings.
QStringList cupsJobOptions(const QPrinter& printer);

}  // namespace tk::qt
