#ifndef WIDGETNETWORKGAMING_H
#define WIDGETNETWORKGAMING_H

#include <QWidget>

class QRadioButton;

// The "Network Gaming" page: the choice between single-player, client and host play.
class WidgetNetworkGaming : public QWidget
{
    Q_OBJECT

public:
    explicit WidgetNetworkGaming(QWidget *parent = nullptr);
    ~WidgetNetworkGaming() override;

    QRadioButton *single_player_radio;
    QRadioButton *client_radio;
    QRadioButton *host_radio;
};

#endif
