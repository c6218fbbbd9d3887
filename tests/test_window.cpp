/*
 * Builds the main window and its settings pages directly, without a registry or a command line,
 * and checks what construction alone yields. That covers the layout order, the tab texts, the
 * combo items and their starting choices, and the fields that hold a game's data. Several tests
 * drive one control by code (setValue, click, addTab) and read the other side, which pins down the
 * connections the window and pages set up. destructionDeletesEveryPage checks that deleting the
 * window frees every page and nested widget through parent ownership alone.
 */
#include "widget.h"
#include "widgetadvancedsettings.h"
#include "widgetbasicsettings.h"
#include "widgetnetworkgaming.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void stateAfterConstruction();
    void pagesAndTexts();
    void comboItems_data();
    void comboItems();
    void comboBoxesAreNotEditable();
    void advancedPageStartsAtHundred();
    void sensitivityPairFollowsAndClamps_data();
    void sensitivityPairFollowsAndClamps();
    void playModeSlots();
    void radioButtonsAreExclusive();
    void firstTabLoadsBeforeAddReturns();
    void advancedFocusOrder();
    void destructionDeletesEveryPage();
};

void TestWindow::stateAfterConstruction()
{
    // Built without a registry read, so game_selector has no tabs and the game fields hold their
    // initial values.
    Widget window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora"));
    QCOMPARE(window.layout(), window.main_layout);
    QCOMPARE(window.main_layout->count(), 4);
    QCOMPARE(window.main_layout->itemAt(0)->widget(), window.game_selector);
    QCOMPARE(window.main_layout->itemAt(1)->widget(), window.game_config);
    QCOMPARE(window.main_layout->itemAt(2)->widget(), window.save_button);
    QCOMPARE(window.main_layout->itemAt(3)->widget(), window.start_button);

    QCOMPARE(window.game_selector->count(), 0);
    QCOMPARE(window.game_selector->objectName(), QStringLiteral("gameSelector"));
    QCOMPARE(window.game_config->objectName(), QStringLiteral("gameConfig"));
    QCOMPARE(window.game_selector->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(window.game_selector->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(window.game_config->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(window.game_config->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(window.save_button->text(), QStringLiteral("Save Settings"));
    QCOMPARE(window.start_button->text(), QStringLiteral("Start Game"));
    QVERIFY(!window.save_button->isHidden());

    // The window's choices differ from a bare page's: here the scaler shows normal2x, its second
    // item, while advancedPageStartsAtHundred finds a fresh page at the first item, none.
    QCOMPARE(window.basic_page->output_combo->currentText(), QStringLiteral("Surface"));
    QCOMPARE(window.advanced_page->scaler_combo->currentText(), QStringLiteral("normal2x"));
    QCOMPARE(window.advanced_page->resolution_combo->currentText(), QStringLiteral("original"));
    QVERIFY(!window.basic_page->fullscreen_check->isChecked());
    QVERIFY(!window.advanced_page->aspect_check->isChecked());
    QVERIFY(!window.advanced_page->fulldouble_check->isChecked());
    QCOMPARE(window.advanced_page->sensitivity_slider->value(), 100);
    QCOMPARE(window.advanced_page->sensitivity_spin->value(), 100);

    // No play-mode radio button is checked yet, but game_mode already reads 0, the single-player
    // value that playModeSlots sets.
    QCOMPARE(window.game_mode, 0);
    // dosbox_conf is set to an empty string, while game_path and dosbox_folder stay null QStrings;
    // isNull tells the two cases apart.
    QVERIFY(window.dosbox_conf.isEmpty());
    QVERIFY(!window.dosbox_conf.isNull());
    QVERIFY(window.game_path.isNull());
    QVERIFY(window.dosbox_folder.isNull());
    QVERIFY(window.game_keys.isEmpty());

    QCOMPARE(window.advanced_page->aspect_check->toolTip(),
             QStringLiteral("Do aspect correction.\n\nt only affects non-square pixel modes like VGA Mode 13h, which "
                            "has a resolution of 320x200 pixels and is used by many DOS games (DOOM, etc). "
                            "Recommended as such games were designed for 4:3 displays, and without aspect "
                            "correction will look distorted and not as the developer intended.\n\n"
                            "Default is: Disabled"));
}

void TestWindow::pagesAndTexts()
{
    Widget window;
    // A fresh window holds all three pages, while a window shown by the startup tests has only the
    // network page or only the two settings pages.
    QCOMPARE(window.game_config->count(), 3);
    QCOMPARE(window.game_config->tabText(0), QStringLiteral("Network Gaming"));
    QCOMPARE(window.game_config->tabText(1), QStringLiteral("Basic Settings"));
    QCOMPARE(window.game_config->tabText(2), QStringLiteral("Advanced Settings"));
    QCOMPARE(window.game_config->widget(0), window.network_page);
    QCOMPARE(window.game_config->widget(1), window.basic_page);
    QCOMPARE(window.game_config->widget(2), window.advanced_page);

    QCOMPARE(window.network_page->single_player_radio->text(), QStringLiteral("Start Single Player Game"));
    QCOMPARE(window.network_page->client_radio->text(), QStringLiteral("Start Network Client Game"));
    QCOMPARE(window.network_page->host_radio->text(), QStringLiteral("Start Network Host Game"));
    QCOMPARE(window.basic_page->output_label->text(), QStringLiteral("Graphic mode: "));
    QCOMPARE(window.basic_page->fullscreen_check->text(), QStringLiteral("Full Screen"));
    QCOMPARE(window.advanced_page->aspect_check->text(), QStringLiteral("Keep Aspect Ratio"));
    QCOMPARE(window.advanced_page->fulldouble_check->text(), QStringLiteral("Double Buffering"));
    QCOMPARE(window.advanced_page->scaler_label->text(), QStringLiteral("Scaling Engine"));
    QCOMPARE(window.advanced_page->sensitivity_label->text(), QStringLiteral("Mouse Sensitivity"));
    QCOMPARE(window.advanced_page->resolution_label->text(), QStringLiteral("Window Resolution"));

    QCOMPARE(window.advanced_page->sensitivity_slider->orientation(), Qt::Horizontal);
    QCOMPARE(window.advanced_page->sensitivity_slider->minimumWidth(), 50);
    QCOMPARE(window.advanced_page->sensitivity_spin->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(window.basic_page->output_combo->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(window.basic_page->output_combo->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
}

void TestWindow::comboItems_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QStringList>("items");

    // The order matters: the window's default Surface is the second item, and a configuration's
    // output=opengl shows up as OpenGL.
    QTest::newRow("output") << "output"
                            << QStringList{"Overlay", "Surface", "DDraw", "Direct3D", "OpenGL", "OpenGLnb"};
    QTest::newRow("scaler") << "scaler"
                            << QStringList{"none",        "normal2x",    "normal3x",  "tv2x",       "tv3x",
                                           "rgb2x",       "rgb3x",       "scan2x",    "scan3x",     "advmame2x",
                                           "advmame3x",   "advinterp2x", "advinterp3x", "2xsai",    "super2xsai",
                                           "supereagle",  "hq2x",        "hq3x"};
    QTest::newRow("resolution") << "resolution"
                                << QStringList{"original",  "320x200",   "320x240",   "640x480",  "800x600",
                                               "1024x768",  "1152x864",  "1280x600",  "1280x720", "1280x768",
                                               "1280x800",  "1280x960",  "1280x1024", "1360x768", "1440x900",
                                               "1600x900",  "1600x1200", "1680x1050", "1920x1080", "1920x1200"};
}

void TestWindow::comboItems()
{
    QFETCH(QString, combo);
    QFETCH(QStringList, items);

    Widget window;
    // Any name other than output or scaler selects the resolution combo, so a new row needs a new
    // branch here.
    QComboBox *box = combo == "output" ? window.basic_page->output_combo
            : combo == "scaler"        ? window.advanced_page->scaler_combo
                                       : window.advanced_page->resolution_combo;
    // Items are compared in order, so moving an item fails the row even when the set of items is
    // unchanged.
    QStringList actual;
    for (int i = 0; i < box->count(); ++i)
        actual << box->itemText(i);
    QCOMPARE(actual, items);
}

void TestWindow::comboBoxesAreNotEditable()
{
    Widget window;
    // Not editable, so only the listed items can be chosen.
    QVERIFY(!window.basic_page->output_combo->isEditable());
    QVERIFY(!window.advanced_page->scaler_combo->isEditable());
    QVERIFY(!window.advanced_page->resolution_combo->isEditable());
}

void TestWindow::advancedPageStartsAtHundred()
{
    WidgetAdvancedSettings page;
    QCOMPARE(page.sensitivity_slider->value(), 100);
    QCOMPARE(page.sensitivity_spin->value(), 100);
    // Index 0 here, while the same combo inside a window shows normal2x, so the window sets the
    // scaler itself after building the page.
    QCOMPARE(page.scaler_combo->currentIndex(), 0);
    QCOMPARE(page.resolution_combo->currentIndex(), 0);
}

void TestWindow::sensitivityPairFollowsAndClamps_data()
{
    QTest::addColumn<bool>("viaSlider");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");

    // Each row gives the control that is set, the value set, and the value both controls must end
    // on.
    QTest::newRow("slider 250") << true << 250 << 250;
    QTest::newRow("spin 37") << false << 37 << 37;
    // Both controls stay within 1 through 1000: 0 and -5 end at 1, 5000 ends at 1000, and the
    // other control then shows the same value.
    QTest::newRow("slider 0") << true << 0 << 1;
    QTest::newRow("spin -5") << false << -5 << 1;
    QTest::newRow("slider 5000") << true << 5000 << 1000;
    QTest::newRow("spin 5000") << false << 5000 << 1000;
    // The upper bound itself is kept as set, not lowered.
    QTest::newRow("spin 1000") << false << 1000 << 1000;
}

void TestWindow::sensitivityPairFollowsAndClamps()
{
    QFETCH(bool, viaSlider);
    QFETCH(int, value);
    QFETCH(int, shown);

    WidgetAdvancedSettings page;
    if (viaSlider)
        page.sensitivity_slider->setValue(value);
    else
        page.sensitivity_spin->setValue(value);
    // Both controls are checked whichever one was set, so the connection has to run both ways.
    QCOMPARE(page.sensitivity_slider->value(), shown);
    QCOMPARE(page.sensitivity_spin->value(), shown);
}

void TestWindow::playModeSlots()
{
    Widget window;
    // Clicks map to play modes: host gives 2, client 1, single player 0; clicking host and then
    // client checks that a later click replaces the earlier mode.
    window.network_page->host_radio->click();
    QCOMPARE(window.game_mode, 2);
    window.network_page->client_radio->click();
    QCOMPARE(window.game_mode, 1);
    // Clicking the client button while it is already checked leaves game_mode at 1.
    window.network_page->client_radio->click();
    QCOMPARE(window.game_mode, 1);
    window.network_page->single_player_radio->click();
    QCOMPARE(window.game_mode, 0);
}

void TestWindow::radioButtonsAreExclusive()
{
    WidgetNetworkGaming page;
    // A fresh page has no button checked, even though the window's game_mode starts at 0.
    QVERIFY(!page.single_player_radio->isChecked());
    QVERIFY(!page.client_radio->isChecked());
    QVERIFY(!page.host_radio->isChecked());
    page.host_radio->click();
    page.client_radio->click();
    QVERIFY(page.client_radio->isChecked());
    QVERIFY(!page.host_radio->isChecked());
    // Clicking a checked radio button does not uncheck it, so once any button is chosen, one stays
    // chosen.
    page.client_radio->click();
    QVERIFY(page.client_radio->isChecked());
}

void TestWindow::firstTabLoadsBeforeAddReturns()
{
    Widget window;
    int emitted = 0;
    // The check inside the lambda runs during addTab, before addTab returns.
    connect(window.game_selector, &QTabWidget::currentChanged, this, [&](int index) {
        QCOMPARE(index, 0);
        ++emitted;
    });
    // Adding a tab to an empty QTabWidget makes it current and emits currentChanged(0) before
    // addTab returns.
    window.game_selector->addTab(new QWidget, QStringLiteral("first"));
    QCOMPARE(emitted, 1);
    // The second tab does not change the current index, so no second signal is emitted: the count
    // stays 1 and the index stays 0.
    window.game_selector->addTab(new QWidget, QStringLiteral("second"));
    QCOMPARE(emitted, 1);
    QCOMPARE(window.game_selector->currentIndex(), 0);
}

void TestWindow::advancedFocusOrder()
{
    WidgetAdvancedSettings page;
    const QList<QWidget *> expected{page.aspect_check,     page.fulldouble_check,   page.scaler_combo,
                                    page.resolution_combo, page.sensitivity_slider, page.sensitivity_spin};
    QWidget *widget = page.aspect_check;
    // The walk starts at aspect_check, so the first expected entry is only the starting point and
    // the next five are compared.
    for (int i = 1; i < expected.size(); ++i) {
        // Skips widgets that Tab cannot stop on and widgets that hand their focus to another,
        // leaving only the stops a user reaches by pressing Tab.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy());
        QCOMPARE(widget, expected.at(i));
    }
}

void TestWindow::destructionDeletesEveryPage()
{
    // Allocated on the heap so the test decides when it is deleted and can watch its children go
    // with it.
    auto *window = new Widget;
    window->game_selector->addTab(new QWidget, QStringLiteral("game"));
    // The network page is taken out of the tab widget, but it must still be destroyed with the
    // window.
    window->game_config->removeTab(0);
    // A QPointer becomes null when its object is destroyed, so each check below shows that the
    // widget went with the window.
    QPointer<QWidget> network(window->network_page);
    QPointer<QWidget> basic(window->basic_page);
    QPointer<QWidget> advanced(window->advanced_page);
    QPointer<QWidget> gameTab(window->game_selector->widget(0));
    // A widget nested inside the advanced page, one level below the pages themselves.
    QPointer<QWidget> slider(window->advanced_page->sensitivity_slider);
    delete window;
    QVERIFY(network.isNull());
    QVERIFY(basic.isNull());
    QVERIFY(advanced.isNull());
    QVERIFY(gameTab.isNull());
    QVERIFY(slider.isNull());
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
