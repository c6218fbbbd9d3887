#ifndef WIDGETADVANCEDSETTINGS_H
#define WIDGETADVANCEDSETTINGS_H

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

// The "Advanced Settings" page: aspect correction, double buffering, scaler, window resolution
// and mouse sensitivity.
class WidgetAdvancedSettings : public QWidget
{
    Q_OBJECT

public:
    explicit WidgetAdvancedSettings(QWidget *parent = nullptr);
    ~WidgetAdvancedSettings() override;

    QCheckBox *aspect_check;
    QCheckBox *fulldouble_check;
    QLabel *scaler_label;
    QLabel *sensitivity_label;
    QLabel *resolution_label;
    QSpinBox *sensitivity_spin;
    QComboBox *scaler_combo;
    QComboBox *resolution_combo;
    QSlider *sensitivity_slider;
};

#endif
