/*
 * Builds the Advanced Settings page: two check boxes, the scaler and resolution lists, and a mouse
 * sensitivity slider paired with a spin box. The controls sit in a grid of two columns with a
 * spacer column between them, and expanding spacers around the grid keep it in the middle of the
 * page. The slider and the spin box are wired to follow each other, so either one can be read or
 * set, and both start at 100. The destructor deletes each control itself.
 */
#include "widgetadvancedsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>

namespace {
// Every gap on the page is a 20-by-20 spacer, and only the policies differ; an Expanding spacer
// takes up the spare room in its direction.
QSpacerItem *spacer(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return new QSpacerItem(20, 20, horizontal, vertical);
}
} // namespace

WidgetAdvancedSettings::WidgetAdvancedSettings(QWidget *parent)
    : QWidget(parent)
{
    // Creation order is the keyboard focus order.
    scaler_label = new QLabel(QStringLiteral("Scaling Engine"), this);
    scaler_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sensitivity_label = new QLabel(QStringLiteral("Mouse Sensitivity"), this);
    sensitivity_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    resolution_label = new QLabel(QStringLiteral("Window Resolution"), this);
    resolution_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    aspect_check = new QCheckBox(QStringLiteral("Keep Aspect Ratio"), this);
    aspect_check->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fulldouble_check = new QCheckBox(QStringLiteral("Double Buffering"), this);
    fulldouble_check->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    scaler_combo = new QComboBox(this);
    scaler_combo->insertItems(0, {QStringLiteral("none"), QStringLiteral("normal2x"), QStringLiteral("normal3x"),
                                  QStringLiteral("tv2x"), QStringLiteral("tv3x"), QStringLiteral("rgb2x"),
                                  QStringLiteral("rgb3x"), QStringLiteral("scan2x"), QStringLiteral("scan3x"),
                                  QStringLiteral("advmame2x"), QStringLiteral("advmame3x"),
                                  QStringLiteral("advinterp2x"), QStringLiteral("advinterp3x"),
                                  QStringLiteral("2xsai"), QStringLiteral("super2xsai"),
                                  QStringLiteral("supereagle"), QStringLiteral("hq2x"), QStringLiteral("hq3x")});
    scaler_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    resolution_combo = new QComboBox(this);
    resolution_combo->insertItems(
            0, {QStringLiteral("original"), QStringLiteral("320x200"), QStringLiteral("320x240"),
                QStringLiteral("640x480"), QStringLiteral("800x600"), QStringLiteral("1024x768"),
                QStringLiteral("1152x864"), QStringLiteral("1280x600"), QStringLiteral("1280x720"),
                QStringLiteral("1280x768"), QStringLiteral("1280x800"), QStringLiteral("1280x960"),
                QStringLiteral("1280x1024"), QStringLiteral("1360x768"), QStringLiteral("1440x900"),
                QStringLiteral("1600x900"), QStringLiteral("1600x1200"), QStringLiteral("1680x1050"),
                QStringLiteral("1920x1080"), QStringLiteral("1920x1200")});
    resolution_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    sensitivity_slider = new QSlider(Qt::Horizontal, this);
    sensitivity_slider->setMinimumWidth(50);
    sensitivity_slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // This is the same range as the spin box below, and both clamp, so setting 1500 shows 1000 and
    // setting 0 shows 1.
    sensitivity_slider->setRange(1, 1000);

    sensitivity_spin = new QSpinBox(this);
    sensitivity_spin->setRange(1, 1000);
    sensitivity_spin->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

    auto *grid = new QGridLayout;
    // The expanding spacers in rows 0 and 8 push rows 1 to 7 to the vertical middle; column 1
    // holds aspect, scaler and resolution, and column 3 holds double buffering and sensitivity.
    grid->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Expanding), 0, 1);
    grid->addWidget(aspect_check, 1, 1);
    grid->addItem(spacer(QSizePolicy::Preferred, QSizePolicy::Preferred), 2, 1);
    grid->addWidget(scaler_label, 3, 1);
    grid->addWidget(scaler_combo, 4, 1);
    grid->addItem(spacer(QSizePolicy::Preferred, QSizePolicy::Preferred), 5, 1);
    grid->addWidget(resolution_label, 6, 1);
    grid->addWidget(resolution_combo, 7, 1);
    grid->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Expanding), 8, 1);
    // Column 2 holds nothing but this spacer, which makes the gap between the two columns of
    // controls.
    grid->addItem(spacer(QSizePolicy::Preferred, QSizePolicy::Expanding), 0, 2);
    grid->addWidget(fulldouble_check, 1, 3);
    grid->addItem(spacer(QSizePolicy::Preferred, QSizePolicy::Preferred), 2, 3);
    grid->addWidget(sensitivity_label, 3, 3);
    // The slider and the spin box share one grid cell; the slider takes the spare width because
    // the spin box's policy is Minimum.
    auto *sliderRow = new QHBoxLayout;
    sliderRow->addWidget(sensitivity_slider);
    sliderRow->addWidget(sensitivity_spin);
    grid->addLayout(sliderRow, 4, 3);
    grid->addItem(spacer(QSizePolicy::Preferred, QSizePolicy::Preferred), 5, 3);

    // Expanding spacers on both sides of the grid centre it horizontally.
    auto *page = new QHBoxLayout(this);
    page->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Expanding));
    page->addLayout(grid);
    page->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Expanding));

    // These two connections make the slider and the spin box follow each other; the echo stops
    // because setValue with the current value emits no valueChanged.
    connect(sensitivity_slider, &QSlider::valueChanged, sensitivity_spin, &QSpinBox::setValue);
    connect(sensitivity_spin, &QSpinBox::valueChanged, sensitivity_slider, &QSlider::setValue);

    // This runs after the connections so the slider follows too; without them the slider would
    // stay at 1, the lowest value its range allows.
    sensitivity_spin->setValue(100);
}

// Each deleted child removes itself from the page's children, so QWidget's own cleanup afterwards
// does not delete it a second time.
WidgetAdvancedSettings::~WidgetAdvancedSettings()
{
    delete aspect_check;
    delete fulldouble_check;
    delete scaler_label;
    delete sensitivity_label;
    delete resolution_label;
    delete sensitivity_spin;
    delete scaler_combo;
    delete resolution_combo;
    delete sensitivity_slider;
}
