#ifndef WIDGET_H
#define WIDGET_H

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QCommandLinkButton;
class QTabWidget;
class QVBoxLayout;
class GameRegistry;
class WidgetAdvancedSettings;
class WidgetBasicSettings;
class WidgetNetworkGaming;

// The program's one window: the game tabs, the settings pages, "Save Settings" and "Start Game".
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // Whether `text` is a host address the client may connect to: four decimal numbers from 0 to 255
    // separated by full stops.
    static bool check_ip_address(const QString &text);

    // Window state. The pages and the current game are public so that the tests can look at them.
    QVBoxLayout *main_layout;
    QTabWidget *game_selector;
    QTabWidget *game_config;
    QCommandLinkButton *save_button;
    QCommandLinkButton *start_button;
    WidgetNetworkGaming *network_page;
    WidgetBasicSettings *basic_page;
    WidgetAdvancedSettings *advanced_page;
    int game_mode;
    QString dosbox_conf;
    QString game_path;
    QString dosbox_folder;
    QStringList game_keys; // the registry key of each game tab's game, at the tab's position

public slots:
    bool read_registry(QString value, bool network);

private slots:
    void save_settings();
    void run_game();
    void set_game_mode_single_player();
    void set_game_mode_client();
    void set_game_mode_host();
    bool select_game(int index);
    bool read_settings(QString rostikgame);

private:
    void write_settings_file(QString fileName);
    void list_game(const GameRegistry &registry, const QString &gameKey);
    void reset_settings();

    // Whether saving keeps the sensitivity lines of the file: the number the emulator takes from
    // them is one the slider cannot show, and the user has not moved the slider since the load.
    bool keep_sensitivity_lines = false;
};

#endif
