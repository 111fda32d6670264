#pragma once

#include <QDialog>
#include <QMarginsF>
#include <QSizeF>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace report {

struct PageTemplate;

// The paper, orientation and margins of a report's pages.
struct PageSetup {
    QSizeF paperSize{210, 297};   // portrait width and height, mm
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};

    static PageSetup of(const PageTemplate &page);
    void applyTo(PageTemplate &page) const;
    bool operator==(const PageSetup &) const = default;
};

// "Параметри сторінки": paper by name or by its size in mm, portrait or landscape, the four
// margins. The widgets have object names ("paperBox", "paperWidth", "landscape", "marginLeft"...)
// so tests can fill them in.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup &setup, QWidget *parent = nullptr);

    PageSetup pageSetup() const;

private:
    void paperChosen();
    void sizeTyped();

    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
};

}  // namespace report
