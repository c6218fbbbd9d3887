/*
 * Builds the Network Gaming page from three radio buttons handed to buildCentredColumn. All three
 * have this page as parent, and Qt radio buttons are exclusive among siblings by default, so
 * checking one unchecks the other two.
 */
#include "widgetnetworkgaming.h"

#include "pageframe.h"

#include <QRadioButton>

WidgetNetworkGaming::WidgetNetworkGaming(QWidget *parent)
    : QWidget(parent)
{
    single_player_radio = new QRadioButton(QStringLiteral("Start Single Player Game"), this);
    single_player_radio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    client_radio = new QRadioButton(QStringLiteral("Start Network Client Game"), this);
    client_radio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    host_radio = new QRadioButton(QStringLiteral("Start Network Host Game"), this);
    host_radio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    buildCentredColumn(this, {single_player_radio, client_radio, host_radio});
}

WidgetNetworkGaming::~WidgetNetworkGaming()
{
    delete single_player_radio;
    delete client_radio;
    delete host_radio;
}
