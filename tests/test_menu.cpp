// The context menu: opened by the right button, the Menu key, Shift+F10 and
// a screen reader's action, made only when first asked for; each entry does
// what it says; a right-click on the lever pulls nothing.
#include "windowfixture.h"
#include "ownsettings.h"

#include "main/paytable.h"
#include "main/rules.h"
#include "main/statisticswindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

struct Menu : OwnSettings, WindowTest {
    void SetUp() override
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    QMenu* menu() const { return form->findChild<QMenu*>(QStringLiteral("MenuContextuel")); }
    bool menuOpen() const { return menu() && menu()->isVisible(); }
    QAction* action(const char* name) const
    {
        QMenu* m = form->ContextMenu();
        auto* a = m->findChild<QAction*>(QLatin1String(name));
        if (!a)
            a = m->findChild<QMenu*>(QStringLiteral("MenuTaille"))->findChild<QAction*>(QLatin1String(name));
        return a;
    }
    QWidget* focused() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    }
    // Through the window, as the window system delivers it: only that way
    // does the right button bring a context menu event.
    void rightClick(QWidget* w, QPoint at)
    {
        const QPoint p = w->mapTo(form.get(), at);
        QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, p);
        QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, p);
        QApplication::processEvents();
    }
    void closeMenu()
    {
        if (menu())
            menu()->close();
    }
};

TEST_F(Menu, IsNotMadeUntilFirstAskedFor)
{
    start();
    pull();
    platform.clock.advance(12 * machine::kStepMs);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(form->findChildren<QMenu*>().size(), 0);
}

TEST_F(Menu, OpensByEveryWay)
{
    struct Way {
        const char* what;
        std::function<void()> ask;
    };
    const Way ways[] = {
        {"right-click on the table", [this] { rightClick(form->ImgFond, {300, 450}); }},
        {"right-click on « QUITTER », disabled before « Ok »",
         [this] { rightClick(form->BtnQuit, {20, 20}); }},
        {"right-click on the lever, disabled before « Ok »",
         [this] { rightClick(form->ImgLev0, {45, 450}); }},
        {"right-click on the credit", [this] { rightClick(form->LblCred, {10, 10}); }},
        {"right-click on the rules panel", [this] { rightClick(form->LbInfo, {50, 50}); }},
        {"Menu key", [this] { QTest::keyClick(focused(), Qt::Key_Menu); }},
        {"Shift+F10", [this] { QTest::keyClick(focused(), Qt::Key_F10, Qt::ShiftModifier); }},
        {"screen reader's show menu action",
         [this] {
             QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form.get());
             ASSERT_NE(iface, nullptr);
             QAccessibleActionInterface* actions = iface->actionInterface();
             ASSERT_NE(actions, nullptr);
             ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
             actions->doAction(QAccessibleActionInterface::showMenuAction());
         }},
    };
    for (bool started : {false, true}) {
        if (started)
            start();
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(w.what) + (started ? ", game started" : ", before « Ok »"));
            closeMenu();
            ASSERT_FALSE(menuOpen());
            w.ask();
            EXPECT_TRUE(menuOpen());
            closeMenu();
        }
    }
    EXPECT_EQ(credit(), "10");
}

TEST_F(Menu, HoldsItsEntriesInFrenchAndIsReadable)
{
    QStringList texts;
    for (QAction* a : form->ContextMenu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList {"Règles du jeu", "Statistiques", "Son coupé", "Taille",
                                   "À propos de Kolbrix"}));
    QStringList sizes;
    for (QAction* a : form->findChild<QMenu*>(QStringLiteral("MenuTaille"))->actions())
        sizes << a->text();
    EXPECT_EQ(sizes, (QStringList {"100\u00a0%", "125\u00a0%", "150\u00a0%", "200\u00a0%",
                                   "Ajuster à l'écran"}));
    EXPECT_EQ(form->ContextMenu()->accessibleName(), "Menu de Kolbrix");
}

TEST_F(Menu, RulesShowThePanelsTextAndThePayTable)
{
    action("ActionRegles")->trigger();
    auto* window = form->findChild<QWidget*>(QStringLiteral("FenetreRegles"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* text = window->findChild<QLabel*>(QStringLiteral("TexteRegles"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), form->LbInfo->text());
    EXPECT_EQ(text->text(), RulesText());
    EXPECT_EQ(text->size(), form->LbInfo->size());
    EXPECT_EQ(text->font().pixelSize(), form->LbInfo->font().pixelSize());
    for (int i = 0; i < int(std::size(payout::kPaytable)); ++i) {
        auto* gain = window->findChild<QLabel*>(QStringLiteral("gain%1").arg(i + 1));
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(gain->text(), QString::number(payout::kPaytable[i].gain));
    }
    // Asked again, the same window comes back.
    window->close();
    action("ActionRegles")->trigger();
    EXPECT_EQ(form->findChildren<QWidget*>(QStringLiteral("FenetreRegles")).size(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Menu, StatisticsOpensItsWindow)
{
    action("ActionStatistiques")->trigger();
    auto* window = form->findChild<StatisticsWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Menu, SoundOffIsTheMuteOfTheMKeyAndIsKept)
{
    QAction* mute = action("ActionSonCoupe");
    ASSERT_TRUE(mute->isCheckable());
    form->ShowContextMenu(form->mapToGlobal(QPoint(100, 100)));
    EXPECT_FALSE(mute->isChecked());
    closeMenu();
    mute->trigger();
    EXPECT_TRUE(form->SoundMuted());
    EXPECT_TRUE(platform.soundMuted);
    EXPECT_TRUE(form->ImgSonCoupe->testAttribute(Qt::WA_TransparentForMouseEvents) == false);
    // M turns it back on; the menu shows it so when it opens next.
    QTest::keyClick(focused()->window()->windowHandle(), Qt::Key_M);
    EXPECT_FALSE(form->SoundMuted());
    form->ShowContextMenu(form->mapToGlobal(QPoint(100, 100)));
    EXPECT_FALSE(mute->isChecked());
    closeMenu();
    mute->trigger();
    form.reset();
    platform.soundMuted = false;
    form = std::make_unique<TFormAppli>(platform);
    EXPECT_TRUE(form->SoundMuted());
    EXPECT_TRUE(platform.soundMuted);
    EXPECT_TRUE(QSettings(QStringLiteral("kolbrix"), QStringLiteral("kolbrix"))
                    .value(QStringLiteral("sound/muted"))
                    .toBool());
}

TEST_F(Menu, SizeEntriesSetTheSizeChoiceAndShowIt)
{
    struct Row {
        const char* action;
        int percent;
    };
    const Row rows[] = {{"ActionTaille150", 150}, {"ActionTaille0", 0}, {"ActionTaille200", 200},
                        {"ActionTaille125", 125}, {"ActionTaille100", 100}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        action(r.action)->trigger();
        EXPECT_EQ(form->SizeChoice(), r.percent);
        form->ShowContextMenu(form->mapToGlobal(QPoint(100, 100)));
        for (const char* other : {"ActionTaille100", "ActionTaille125", "ActionTaille150",
                                  "ActionTaille200", "ActionTaille0"})
            EXPECT_EQ(action(other)->isChecked(), std::string(other) == r.action) << other;
        closeMenu();
    }
}

TEST_F(Menu, AboutTellsVersionLicenceDeckAndSettings)
{
    action("ActionAPropos")->trigger();
    auto* window = form->findChild<QWidget*>(QStringLiteral("FenetreAPropos"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QString text = window->findChild<QLabel*>(QStringLiteral("TexteAPropos"))->text();
    const QString settings = QSettings(QStringLiteral("kolbrix"), QStringLiteral("kolbrix")).fileName();
    for (const QString& needed : {QStringLiteral("Kolbrix " KOLBRIX_VERSION), QStringLiteral("GNU General Public License"),
                                  QStringLiteral("« Paris »"), QStringLiteral("kdegames-card-data-kf5"),
                                  settings})
        EXPECT_TRUE(text.contains(needed)) << needed.toStdString();
}

TEST_F(Menu, ARightClickOnTheLeverPullsNothing)
{
    start();
    platform.events.clear();
    const QPoint onLever = form->ImgLev0->mapTo(form.get(), QPoint(45, 300));
    QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, onLever);
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_TRUE(menuOpen());
    closeMenu();
    QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, onLever);
    QApplication::processEvents();
    closeMenu();
    platform.clock.advance(5000);
    EXPECT_EQ(credit(), "10");
    EXPECT_TRUE(platform.sounds().isEmpty());
    EXPECT_FALSE(form->Tempo1->enabled());
    EXPECT_EQ(form->Stats().game().pulls, 0);
}

TEST_F(Menu, ARightClickWhileTheLeverIsHeldLeavesItToItsRelease)
{
    start();
    QTest::mousePress(form->ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
    ASSERT_FALSE(form->ImgLev0->isVisible());
    rightClick(form.get(), {300, 450});
    EXPECT_FALSE(menuOpen());
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(765, 300));
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_EQ(credit(), "9");
}

// WCAG contrast of two colours.
double contrast(QColor a, QColor b)
{
    auto lum = [](QColor c) {
        auto ch = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(c.red()) + 0.7152 * ch(c.green()) + 0.0722 * ch(c.blue());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Under a dark desktop theme, the menu and each window keep dark text on
// their light grounds: every label reads on what lies under it.
TEST_F(Menu, MenuAndWindowsReadUnderADarkTheme)
{
    const QPalette saved = QApplication::palette();
    const QColor light(239, 240, 241), dark(49, 54, 59);
    QPalette darkTheme(light, dark, dark.lighter(130), dark.darker(150), dark.darker(120), light,
                       Qt::white, QColor(35, 38, 41), dark);
    QApplication::setPalette(darkTheme);
    form = std::make_unique<TFormAppli>(platform);
    form->show();
    form->ShowRules();
    form->ShowStatistics();
    form->ShowAbout();
    const QPalette menuPalette = form->ContextMenu()->palette();
    EXPECT_GE(contrast(menuPalette.color(QPalette::Text), menuPalette.color(QPalette::Window)), 4.5);
    EXPECT_GE(contrast(menuPalette.color(QPalette::WindowText), menuPalette.color(QPalette::Window)), 4.5);
    EXPECT_GE(contrast(menuPalette.color(QPalette::HighlightedText), menuPalette.color(QPalette::Highlight)), 4.5);
    for (const char* name : {"FenetreRegles", "FenetreStatistiques", "FenetreAPropos"}) {
        auto* window = form->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(window, nullptr) << name;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const QColor ground = label->autoFillBackground() ? label->palette().color(QPalette::Window)
                                                              : window->palette().color(QPalette::Window);
            EXPECT_GE(contrast(label->palette().color(QPalette::WindowText), ground), 4.5)
                << name << ": " << label->text().left(30).toStdString();
        }
        for (QPushButton* b : window->findChildren<QPushButton*>())
            EXPECT_GE(contrast(b->palette().color(QPalette::ButtonText), b->palette().color(QPalette::Button)), 4.5)
                << name << ": " << b->text().toStdString();
    }
    form.reset();
    QApplication::setPalette(saved);
}

} // namespace
