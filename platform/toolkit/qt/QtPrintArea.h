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

#include <QPrinter>

#include <memory>

namespace tk::qt {

class SheetEngine;

class PrintArea : public QPrinter {
public:
    // Onto sheet's pages, which must outlive this printer, at resolution
    // dots an inch (0: the sheet's).
    explicit PrintArea(QPrinter& sheet, int resolution = 0);
    // Onto the pages of a printer it shares.
    explicit PrintArea(std::shared_ptr<QPrinter> sheet, int resolution = 0);
    ~PrintArea() override;

    QPaintEngine* paintEngine() const override;
    bool newPage() override;

private:
    std::shared_ptr<QPrinter> m_shared;
    std::unique_ptr<SheetEngine> m_engine;
};

}  // namespace tk::qt
