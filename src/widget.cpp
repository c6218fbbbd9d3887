#include "widget.h"

#include "configfile.h"
#include "configsyntax.h"
#include "emulatorlaunch.h"
#include "gameregistry.h"
#include "hostaddress.h"
#include "settingskeys.h"
#include "settingswriter.h"
#include "widgetadvancedsettings.h"
#include "widgetbasicsettings.h"
#include "widgetnetworkgaming.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// What the registry layer hands back for a value the installer did not write.
const QString missingValue = QStringLiteral("nie ma");

bool isMissing(const QString &value)
{
    return value.compare(missingValue, Qt::CaseInsensitive) == 0;
}

QString readString(const GameRegistry &registry, const QString &gameKey, const QString &name)
{
    return registry.value(gameKey, name, missingValue).toString();
}

void showWarning(const QString &title, const QString &text)
{
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void showError(const QString &text)
{
    showWarning(QStringLiteral("Velmora Error"), text);
}

// Tells what a rewrite of the file came to where that is not what was asked: that the file could not
// be read, or not be written (`writeMessage`), and why. A missing file is left alone without a word.
void showRewriteResult(ConfigFile::Result result, const QString &writeMessage, const QString &fileName,
                       const QString &reason)
{
    QString message;
    switch (result) {
    case ConfigFile::Result::Written:
    case ConfigFile::Result::Missing:
        return;
    case ConfigFile::Result::ReadFailed:
        message = QStringLiteral("Cannot read %1: %2.");
        break;
    case ConfigFile::Result::WriteFailed:
        message = writeMessage;
        break;
    case ConfigFile::Result::FolderNotSynced:
        message = QStringLiteral("%1 is written, but its folder could not be synced to the disk: %2.");
        break;
    case ConfigFile::Result::BackupLeft:
        message = QStringLiteral("%1 is written, but its backup %2.");
        break;
    }
    // Windows' own texts end with a full stop; the message adds its own.
    const QString text = reason.endsWith(QLatin1Char('.')) ? reason.chopped(1) : reason;
    showError(message.arg(QDir::toNativeSeparators(fileName), text));
}

// The whole item text must match, letter case ignored; no match leaves the box with no current item.
void selectComboItem(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
}

bool hasClientFile(const GameRegistry &registry, const QString &gameKey)
{
    const QString path = readString(registry, gameKey, QStringLiteral("PATH"));
    const QString conf = readString(registry, gameKey, QStringLiteral("DOSBOXCONF"));
    return QFile::exists(ConfigFile::filePath(path, conf, QStringLiteral("_client.conf")));
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
{
    main_layout = new QVBoxLayout(this);

    game_selector = new QTabWidget(this);
    game_selector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    main_layout->addWidget(game_selector);

    game_config = new QTabWidget(this);
    network_page = new WidgetNetworkGaming(this);
    game_config->addTab(network_page, QStringLiteral("Network Gaming"));
    basic_page = new WidgetBasicSettings(this);
    game_config->addTab(basic_page, QStringLiteral("Basic Settings"));
    advanced_page = new WidgetAdvancedSettings(this);
    game_config->addTab(advanced_page, QStringLiteral("Advanced Settings"));
    game_config->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    main_layout->addWidget(game_config);

    save_button = new QCommandLinkButton(QStringLiteral("Save Settings"), this);
    main_layout->addWidget(save_button);
    start_button = new QCommandLinkButton(QStringLiteral("Start Game"), this);
    main_layout->addWidget(start_button);

    connect(save_button, &QCommandLinkButton::clicked, this, &Widget::save_settings);
    connect(start_button, &QCommandLinkButton::clicked, this, &Widget::run_game);
    connect(network_page->single_player_radio, &QRadioButton::clicked, this, &Widget::set_game_mode_single_player);
    connect(network_page->client_radio, &QRadioButton::clicked, this, &Widget::set_game_mode_client);
    connect(network_page->host_radio, &QRadioButton::clicked, this, &Widget::set_game_mode_host);
    connect(game_selector, &QTabWidget::currentChanged, this, &Widget::select_game);
    // The slider follows the spin box, so this sees a change of either.
    connect(advanced_page->sensitivity_slider, &QSlider::valueChanged, this, [this] { keep_sensitivity_lines = false; });

    setWindowTitle(QStringLiteral("Velmora"));

    game_mode = 0;
    dosbox_conf = QLatin1String("");

    reset_settings();

    advanced_page->aspect_check->setToolTip(QStringLiteral(
            "Do aspect correction.\n\nt only affects non-square pixel modes like VGA Mode 13h, which has a "
            "resolution of 320x200 pixels and is used by many DOS games (DOOM, etc). Recommended as such games "
            "were designed for 4:3 displays, and without aspect correction will look distorted and not as the "
            "developer intended.\n\nDefault is: Disabled"));

    game_selector->setObjectName(QStringLiteral("gameSelector"));
    game_config->setObjectName(QStringLiteral("gameConfig"));
}

Widget::~Widget()
{
    // The pages go with game_config, which owns them even when their tabs were removed.
    delete start_button;
    delete save_button;
    delete game_selector;
    delete game_config;
    delete main_layout;
}

bool Widget::read_registry(QString value, bool network)
{
    const GameRegistry registry;
    if (!registry.readError().isEmpty()) {
        showError(QStringLiteral("Cannot read %1: %2.")
                          .arg(QDir::toNativeSeparators(GameRegistry::iniFilePath()), registry.readError()));
        return false;
    }
    const int tabsBefore = game_selector->count();
    // Adding the first tab makes it current; its game is loaded once, at the end.
    QSignalBlocker noLoadWhileListing(game_selector);

    if (value.startsWith(QLatin1String("ROSTIKPACK"), Qt::CaseSensitive)) {
        if (!registry.subkeys().contains(value, Qt::CaseInsensitive)) {
            showError(QStringLiteral("Games are not installed."));
            return false;
        }
        const int count = registry.value(value, QStringLiteral("COMPONENTSCOUNT"), QStringLiteral("0")).toInt();
        // The entries GAME_1 to GAME_<count> that exist, in order; a missing one would read as "0".
        const QStringList gameKeys = registry.packEntries(value, count);
        for (const QString &gameKey : gameKeys) {
            if (gameKey.compare(QLatin1String("0"), Qt::CaseInsensitive) == 0)
                continue;
            if (isMissing(readString(registry, gameKey, QStringLiteral("DOSBOXFOLDER"))))
                continue;
            if (network && !hasClientFile(registry, gameKey))
                continue;
            list_game(registry, gameKey);
        }
        game_selector->setCurrentIndex(0);
    } else {
        if (!registry.subkeys().contains(value, Qt::CaseInsensitive)) {
            showError(QStringLiteral("Game is not installed."));
            return false;
        }
        if (!network || hasClientFile(registry, value))
            list_game(registry, value);
    }

    if (game_selector->count() == tabsBefore) {
        if (network)
            showError(QStringLiteral("Game does not have network gaming option."));
        return false;
    }

    if (network) {
        game_config->removeTab(1); // "Basic Settings"
        game_config->removeTab(1); // "Advanced Settings", which has moved up
        save_button->setVisible(false);
    } else {
        game_config->removeTab(0); // "Network Gaming"
    }
    return select_game(0);
}

// Tabs are found by position: two games may have the same title, or none ("nie ma") at all.
void Widget::list_game(const GameRegistry &registry, const QString &gameKey)
{
    game_keys.append(gameKey);
    game_selector->addTab(new QWidget, readString(registry, gameKey, QStringLiteral("GAMENAME")));
}

namespace {

// Asks which host a network client connects to, offering the one the client file names, and writes
// the answer into the client file. False when the request ends here: cancelled, or a wrong address.
bool askHostAddress(QWidget *window, const QString &clientFile)
{
    QStringList lines;
    ConfigFile::readLines(clientFile, &lines); // an unreadable file just offers no address
    bool ok = false;
    const QString answer = QInputDialog::getText(window, Widget::tr("Host IP"), Widget::tr("Host IP"),
                                                 QLineEdit::Normal, EmulatorLaunch::hostAddress(lines), &ok);
    if (!ok || answer.isEmpty())
        return false;
    const std::optional<HostAddress::Numbers> numbers = HostAddress::parse(answer);
    if (!numbers) {
        showWarning(QStringLiteral("IP error"), QStringLiteral("Wrong ip number."));
        return false;
    }

    // Read afresh: the file may have changed while the dialog was open. A client file that has gone
    // is not made anew; the emulator is started all the same.
    const QString address = HostAddress::dotted(*numbers);
    const auto rewrite = [&address](QStringList lines) { return EmulatorLaunch::withHostAddress(lines, address); };
    QString error;
    const ConfigFile::Result result = ConfigFile::rewriteLines(clientFile, rewrite, &error);
    showRewriteResult(result, QStringLiteral("Cannot write the host address into %1: %2."), clientFile, error);
    return true;
}

} // namespace

void Widget::run_game()
{
    const QString program = EmulatorLaunch::programPath(dosbox_folder);
    // The emulator runs in its own folder. Should that fail, the start is tried all the same.
    QDir::setCurrent(dosbox_folder);

    const QStringList arguments = EmulatorLaunch::arguments(game_mode, game_path, dosbox_conf);
    if (arguments.isEmpty())
        return;
    if (game_mode == EmulatorLaunch::NetworkClient
        && !askHostAddress(this, ConfigFile::filePath(game_path, dosbox_conf, QStringLiteral("_client.conf"))))
        return;

    if (!QProcess::startDetached(program, arguments)) {
        showError(QStringLiteral("Cannot start the emulator %1.").arg(QDir::toNativeSeparators(program)));
        return;
    }
    close();
}

bool Widget::check_ip_address(const QString &text)
{
    return ::check_ip_address(text);
}

void Widget::set_game_mode_single_player()
{
    game_mode = 0;
}

void Widget::set_game_mode_client()
{
    game_mode = 1;
}

void Widget::set_game_mode_host()
{
    game_mode = 2;
}

bool Widget::select_game(int index)
{
    const QString gameKey = game_keys.value(index);
    if (gameKey.isEmpty())
        return false;
    return read_settings(gameKey);
}

bool Widget::read_settings(QString rostikgame)
{
    if (rostikgame.isEmpty())
        return false;

    // What the game's file does not set shows the emulator's default, not what the game shown
    // before had; so does every setting of a game whose file the registry does not name.
    reset_settings();
    const GameRegistry registry;
    dosbox_folder = readString(registry, rostikgame, QStringLiteral("DOSBOXFOLDER"));
    if (isMissing(dosbox_folder)) {
        showWarning(QStringLiteral("Error"), QStringLiteral("It's not a DOSBox game."));
        return false;
    }
    game_path = readString(registry, rostikgame, QStringLiteral("PATH"));
    if (isMissing(game_path))
        return false;
    dosbox_conf = readString(registry, rostikgame, QStringLiteral("DOSBOXCONF"));
    if (isMissing(dosbox_conf))
        return false;

    QStringList lines;
    if (!ConfigFile::readLines(ConfigFile::filePath(game_path, dosbox_conf, QStringLiteral(".conf")), &lines))
        return true;

    // Each setting the file holds shows what the emulator makes of it.
    using namespace SettingsKeys;
    const Values values = readValues(lines);
    const auto showItem = [&values](QComboBox *combo, int key) {
        if (values[key]) {
            const Qt::MatchFlags match = itemCase(key) == Qt::CaseSensitive
                    ? Qt::MatchFixedString | Qt::MatchCaseSensitive
                    : Qt::MatchFixedString;
            combo->setCurrentIndex(combo->findText(*values[key], match));
        }
    };
    const auto showFlag = [&values](QCheckBox *box, int key) {
        if (values[key])
            box->setChecked(ConfigSyntax::readFlag(*values[key]));
    };
    showItem(basic_page->output_combo, Output);
    showFlag(basic_page->fullscreen_check, Fullscreen);
    showFlag(advanced_page->aspect_check, Aspect);
    showItem(advanced_page->scaler_combo, Scaler);
    showItem(advanced_page->resolution_combo, WindowResolution);
    showFlag(advanced_page->fulldouble_check, FullDouble);
    if (values[Sensitivity]) {
        // The slider and the spin box keep the number within their range.
        QSlider *slider = advanced_page->sensitivity_slider;
        const int sensitivity = ConfigSyntax::readNumber(*values[Sensitivity]);
        slider->setValue(sensitivity);
        advanced_page->sensitivity_spin->setValue(sensitivity);
        keep_sensitivity_lines = sensitivity < slider->minimum() || sensitivity > slider->maximum();
    }
    return true;
}

// The settings DOSBox 0.74 uses where a configuration file sets none.
void Widget::reset_settings()
{
    selectComboItem(basic_page->output_combo, QStringLiteral("Surface"));
    basic_page->fullscreen_check->setChecked(false);
    advanced_page->aspect_check->setChecked(false);
    selectComboItem(advanced_page->scaler_combo, QStringLiteral("normal2x"));
    selectComboItem(advanced_page->resolution_combo, QStringLiteral("original"));
    advanced_page->fulldouble_check->setChecked(false);
    advanced_page->sensitivity_slider->setValue(100);
    advanced_page->sensitivity_spin->setValue(100);
    keep_sensitivity_lines = false;
}

namespace {

// The line each key is saved as, built from what the pages show now. A list that shows no item
// has no line: the file's value, which the list cannot show, stays. So does a sensitivity the
// slider cannot show, while `keepSensitivity` says the user has not moved the slider.
KeyLines settingsKeyLines(const WidgetBasicSettings *basic, const WidgetAdvancedSettings *advanced,
                          bool keepSensitivity)
{
    using namespace SettingsKeys;
    const auto line = [](int key, const QString &value) { return QString(prefix(key)) + value; };
    const auto flag = [&line](int key, const QCheckBox *box) {
        return line(key, box->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    };
    const auto item = [&line](int key, const QComboBox *combo) -> std::optional<QString> {
        if (combo->currentIndex() < 0)
            return std::nullopt;
        return line(key, combo->currentText());
    };
    KeyLines lines;
    lines[Output] = item(Output, basic->output_combo);
    lines[Fullscreen] = flag(Fullscreen, basic->fullscreen_check);
    lines[Aspect] = flag(Aspect, advanced->aspect_check);
    lines[Scaler] = item(Scaler, advanced->scaler_combo);
    lines[WindowResolution] = item(WindowResolution, advanced->resolution_combo);
    lines[FullDouble] = flag(FullDouble, advanced->fulldouble_check);
    if (!keepSensitivity)
        lines[Sensitivity] = line(Sensitivity, QString::number(advanced->sensitivity_slider->value()));
    return lines;
}

} // namespace

void Widget::save_settings()
{
    for (const char *ending : {".conf", "_addon.conf", "_setup.conf"})
        write_settings_file(ConfigFile::filePath(game_path, dosbox_conf, QLatin1String(ending)));
}

void Widget::write_settings_file(QString fileName)
{
    // The addon and setup files are optional: one that is missing is neither an error nor created.
    const KeyLines keyLines = settingsKeyLines(basic_page, advanced_page, keep_sensitivity_lines);
    QString error;
    const auto rewrite = [&keyLines](QStringList lines) { return rewriteSettings(std::move(lines), keyLines); };
    const ConfigFile::Result result = ConfigFile::rewriteLines(fileName, rewrite, &error);
    showRewriteResult(result, QStringLiteral("Cannot save the settings to %1: %2."), fileName, error);
}
