/*
 * Builds the Basic Settings page from a label, the list of graphic output modes and a full-screen
 * check box, all created with this page as parent and handed in that order to buildCentredColumn.
 */
#include "widgetbasicsettings.h"

#include "pageframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

WidgetBasicSettings::WidgetBasicSettings(QWidget *parent)
    : QWidget(parent)
{
    output_label = new QLabel(QStringLiteral("Graphic mode: "), this);
    output_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    output_combo = new QComboBox(this);
    output_combo->insertItems(0, {QStringLiteral("Overlay"), QStringLiteral("Surface"), QStringLiteral("DDraw"),
                                  QStringLiteral("Direct3D"), QStringLiteral("OpenGL"), QStringLiteral("OpenGLnb")});
    output_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    fullscreen_check = new QCheckBox(QStringLiteral("Full Screen"), this);
    fullscreen_check->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    buildCentredColumn(this, {output_label, output_combo, fullscreen_check});
}

// Deleting the three controls here takes them off the page's child list before QWidget's
// destructor runs, so none is deleted twice.
WidgetBasicSettings::~WidgetBasicSettings()
{
    delete output_label;
    delete output_combo;
    delete fullscreen_check;
}
