#pragma once
// The area within the margins of a printer's sheets, as a printer of its
// own. The web engine draws each page it makes over the whole paper of the
// printer it is handed, from the painter's origin: with the printer keeping
// its margins the page is pushed off the paper by them, and with the sheet
// printed whole the margins are lost where the page breaks. Handed this
// printer, the engine makes pages the size of the area, and each is drawn on
// its sheet inside the margins. The engine draws its pages as pictures at
// the area's resolution, which may be lower than the sheet's (a preview on
// a screen needs far fewer dots than a printer).
//
// The engine is asked for every page of the document: it makes only the
// pages of the ranges it is given but then asks its own document for them
// by their numbers, past its end. The area passes on to the sheets only the
// pages in the sheet's ranges, in the order the sheet asks for.
//
// The engine paints from a thread of its own and may leave its painter
// open when it fails; the area outlives that painter.

#include <QPointer>
#include <QPrinter>
#include <QString>
#include <QThread>

#include <memory>

namespace tk::qt {

class SheetEngine;

class PrintArea : public QPrinter {
public:
    // For pages: the pages are only counted, and no sheet is printed.
    static constexpr int COUNT_ONLY = -1;

    // Onto sheet's pages, which must outlive this printer, at resolution
    // dots an inch (0: the sheet's). With the sheet's last page first and
    // ranges given, pages is how many the engine makes (0: unknown, and
    // then every page goes on a sheet).
    explicit PrintArea(QPrinter& sheet, int resolution = 0, int pages = 0);
    // Onto the pages of a printer it shares.
    explicit PrintArea(std::shared_ptr<QPrinter> sheet, int resolution = 0, int pages = 0);
    ~PrintArea() override;

    QPaintEngine* paintEngine() const override;
    bool newPage() override;

    // Once the engine is done: how many pages it made, and why the sheets
    // did not reach their printer (empty when they did, or had none).
    int pagesMade() const;
    QString failure() const;
    // Drops area once nothing paints on it: the engine's printing thread
    // may still end its painter after it answered.
    static void release(std::shared_ptr<PrintArea> area);

private:
    QPointer<QThread> paintingThread() const;

    std::shared_ptr<QPrinter> m_shared;
    std::unique_ptr<SheetEngine> m_engine;
};

}  // namespace tk::qt
