#ifndef WIDGETBASICSETTINGS_H
#define WIDGETBASICSETTINGS_H

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

// The "Basic Settings" page: output mode and full screen.
class WidgetBasicSettings : public QWidget
{
    Q_OBJECT

public:
    explicit WidgetBasicSettings(QWidget *parent = nullptr);
    ~WidgetBasicSettings() override;

    QLabel *output_label;
    QComboBox *output_combo;
    QCheckBox *fullscreen_check;
};

#endif
