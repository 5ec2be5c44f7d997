// The context menu: opened by the right button, the Menu key, Shift+F10 and
// a screen reader's action, made only when first asked for; each entry does
// what it says; a right-click on the lever pulls nothing. Its windows: closed
// by « Fermer », Escape and Return, opened over the game and inside the
// screen whatever its size, read out to screen readers as they open; the
// statistics never erased by a key that was meant to close them.
#include "windowfixture.h"
#include "ownsettings.h"

#include "main/paytable.h"
#include "main/rules.h"
#include "main/settings.h"
#include "main/statisticswindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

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
        QMenu* m = form->contextMenu();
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
    for (QAction* a : form->contextMenu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList {"Règles du jeu", "Statistiques", "Son coupé", "Taille",
                                   "À propos de Kolbrix"}));
    QStringList sizes;
    for (QAction* a : form->findChild<QMenu*>(QStringLiteral("MenuTaille"))->actions())
        sizes << a->text();
    EXPECT_EQ(sizes, (QStringList {"100\u00a0%", "125\u00a0%", "150\u00a0%", "200\u00a0%",
                                   "Ajuster à l'écran"}));
    EXPECT_EQ(form->contextMenu()->accessibleName(), "Menu de Kolbrix");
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
    EXPECT_EQ(text->text(), rulesText());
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
    form->showContextMenu(form->mapToGlobal(QPoint(100, 100)));
    EXPECT_FALSE(mute->isChecked());
    closeMenu();
    mute->trigger();
    EXPECT_TRUE(form->soundMuted());
    EXPECT_TRUE(platform.soundMuted);
    EXPECT_TRUE(form->ImgSonCoupe->testAttribute(Qt::WA_TransparentForMouseEvents) == false);
    // M turns it back on; the menu shows it so when it opens next.
    QTest::keyClick(focused()->window()->windowHandle(), Qt::Key_M);
    EXPECT_FALSE(form->soundMuted());
    form->showContextMenu(form->mapToGlobal(QPoint(100, 100)));
    EXPECT_FALSE(mute->isChecked());
    closeMenu();
    mute->trigger();
    form.reset();
    platform.soundMuted = false;
    form = std::make_unique<TFormAppli>(platform);
    EXPECT_TRUE(form->soundMuted());
    EXPECT_TRUE(platform.soundMuted);
    EXPECT_TRUE(gameSettingsFile().value(QStringLiteral("sound/muted")).toBool());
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
        EXPECT_EQ(form->sizeChoice(), r.percent);
        form->showContextMenu(form->mapToGlobal(QPoint(100, 100)));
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
    const QString settings = gameSettingsFile().fileName();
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
    EXPECT_EQ(form->stats().game().pulls, 0);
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
    form->showRules();
    form->showStatistics();
    form->showAbout();
    const QPalette menuPalette = form->contextMenu()->palette();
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

// ---------------------------------------------------------------------------
// The menu's windows.

// The three windows, by the menu entry that opens them.
struct SideCase {
    const char* window;
    const char* action;
    const char* title;
};
const SideCase kSideWindows[] = {
    {"FenetreRegles", "ActionRegles", "Règles du jeu — Kolbrix"},
    {"FenetreStatistiques", "ActionStatistiques", "Statistiques — Kolbrix"},
    {"FenetreAPropos", "ActionAPropos", "À propos — Kolbrix"},
};

// Until `w` is the active window: the offscreen platform activates windows
// a moment after they show (the window of a dialog counts as active as soon
// as its game is, for QTest::qWaitForWindowActive).
bool becomesActive(QWidget* w)
{
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
}

struct SideWindows : Menu {
    QWidget* open(const SideCase& c)
    {
        EXPECT_TRUE(becomesActive(form.get()));
        action(c.action)->trigger();
        auto* w = form->findChild<QWidget*>(QLatin1String(c.window));
        EXPECT_NE(w, nullptr) << c.window;
        if (w) {
            EXPECT_TRUE(becomesActive(w)) << c.window;
        }
        return w;
    }
    // The game's figures as the window and the file hold them.
    Statistics::Tally figures()
    {
        form->stats().flush();
        return form->stats().all();
    }
    void playSome()
    {
        start();
        for (const char* gain : {"", "15", ""}) {
            seedDraws(seedPaying(QLatin1String(gain)));
            pull();
            platform.clock.advance(12 * machine::kStepMs);
        }
        ASSERT_EQ(form->stats().all().pulls, 3);
    }
    // A key as the player types it: to whatever has the focus.
    void type(Qt::Key key)
    {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "no focus for key " << key;
        QTest::keyClick(to, key);
        QApplication::processEvents();
    }
};

TEST_F(SideWindows, EscapeReturnAndFermerCloseEachOfThem)
{
    const Qt::Key keys[] = {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
    for (const SideCase& c : kSideWindows)
        for (Qt::Key key : keys) {
            SCOPED_TRACE(std::string(c.window) + ", key " + std::to_string(key));
            QWidget* w = open(c);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
            // The focus opens on « Fermer », each time.
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), "BtnFermer");
            EXPECT_EQ(QApplication::focusWidget()->window(), w);
            type(key);
            EXPECT_FALSE(w->isVisible());
        }
}

// Opened from the keyboard (Menu key, Down, Down, Return), the statistics
// take whatever key comes next as a wish to close them, never to erase
// them; and « Remettre à zéro » itself asks first, « Non » by default.
TEST_F(SideWindows, NoKeyErasesTheStatisticsUnasked)
{
    playSome();
    const Statistics::Tally before = figures();
    const auto openByKeyboard = [this] {
        ASSERT_TRUE(becomesActive(form.get()));
        type(Qt::Key_Menu);
        ASSERT_TRUE(menuOpen());
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
            QTest::keyClick(menu(), key);
        auto* w = form->findChild<StatisticsWindow*>();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(becomesActive(w));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "BtnFermer");
    };
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE("then key " + std::to_string(key));
        openByKeyboard();
        type(key);
        EXPECT_FALSE(form->findChild<StatisticsWindow*>()->isVisible());
        EXPECT_EQ(figures(), before);
    }
    // On « Remettre à zéro », any of them asks; the question's answer by
    // the same keys keeps everything.
    for (Qt::Key ask : {Qt::Key_Space, Qt::Key_Return})
        for (Qt::Key answer : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE("asked by " + std::to_string(ask) + ", answered by " + std::to_string(answer));
            openByKeyboard();
            type(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget()->objectName(), "BtnRemettreAZero");
            type(ask);
            auto* question = form->findChild<QMessageBox*>(QStringLiteral("QuestionRemettreAZero"));
            ASSERT_NE(question, nullptr);
            ASSERT_TRUE(becomesActive(question));
            EXPECT_EQ(QApplication::focusWidget()->objectName(), "BtnNon");
            EXPECT_EQ(figures(), before) << "erased before the answer";
            type(answer);
            EXPECT_FALSE(question->isVisible());
            EXPECT_EQ(figures(), before);
            // Back on the window, which Escape closes.
            ASSERT_TRUE(becomesActive(form->findChild<StatisticsWindow*>()));
            type(Qt::Key_Escape);
            EXPECT_FALSE(form->findChild<StatisticsWindow*>()->isVisible());
        }
    EXPECT_EQ(settings::open().value(settings::kPulls).toInt(), 3);
}

// The test screens (tests/support/screens.json): a large one; 640 x 480;
// and 1280 x 1024 pixels at a pixel ratio of 2 (640 x 512).
QScreen* screenNamed(const char* name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String(name))
            return s;
    return nullptr;
}

QRect frameOf(const QWidget* w)
{
    const QMargins m = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).marginsAdded(m);
}

QRect onScreen(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

std::string str(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// Every window lies wholly inside the available area of the game's screen,
// its buttons shown, and over the game: centred on it where the area lets
// it be. On a small screen what does not fit scrolls, by the keyboard too.
TEST(SideWindowsOnScreens, EachFitsTheScreenAndOpensOverTheGame)
{
    struct Screen {
        const char* name;
        int size;
    };
    const Screen screens[] = {{"large", 100}, {"large", 125}, {"large", 150}, {"large", 200},
                              {"large", 0},   {"small", 100}, {"small", 200}, {"dense", 100},
                              {"dense", 150}};
    OwnSettings own;
    FakePlatform platform;
    for (const Screen& sc : screens) {
        QScreen* screen = screenNamed(sc.name);
        ASSERT_NE(screen, nullptr) << sc.name;
        settings::open().setValue(settings::kSize, sc.size);
        auto form = std::make_unique<TFormAppli>(platform);
        form->setScreen(screen);
        // Off centre, as a player may have left it.
        form->move(screen->availableGeometry().topLeft() + QPoint(40, 30));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const QRect area = screen->availableGeometry();
        const QRect game = frameOf(form.get());
        for (const SideCase& c : kSideWindows) {
            SCOPED_TRACE(std::string(c.window) + " on the " + sc.name + " screen, game at "
                         + std::to_string(sc.size));
            auto* a = form->contextMenu()->findChild<QAction*>(QLatin1String(c.action));
            ASSERT_NE(a, nullptr);
            a->trigger();
            auto* w = form->findChild<QWidget*>(QLatin1String(c.window));
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            EXPECT_EQ(w->screen(), screen);
            const QRect frame = frameOf(w);
            EXPECT_TRUE(area.contains(frame)) << "frame " << str(frame) << " outside " << str(area);
            for (QPushButton* b : w->findChildren<QPushButton*>())
                EXPECT_TRUE(area.contains(onScreen(b))) << b->text().toStdString() << " at " << str(onScreen(b));
            EXPECT_TRUE(frame.intersects(game)) << "frame " << str(frame) << ", game " << str(game);
            if (frame.width() <= game.width() && frame.height() <= game.height()) {
                EXPECT_LE((frame.center() - game.center()).manhattanLength(), 2)
                    << "frame " << str(frame) << ", game " << str(game);
            }
            // What it holds is all there, to scroll to where it must.
            auto* scroll = w->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            const QSize whole = scroll->widget()->sizeHint();
            const QSize seen = scroll->viewport()->size();
            if (whole.width() > seen.width() || whole.height() > seen.height())
                EXPECT_NE(scroll->focusPolicy() & Qt::TabFocus, 0) << "no way to scroll by keyboard";
            else
                EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);
            EXPECT_GE(scroll->widget()->width(), std::min(whole.width(), seen.width()));
            w->close();
        }
        // The rules' box is the panel's, at the game's size.
        auto* rules = form->findChild<QLabel*>(QStringLiteral("TexteRegles"));
        ASSERT_NE(rules, nullptr);
        EXPECT_EQ(rules->size(), form->LbInfo->size());
        EXPECT_EQ(rules->font().pixelSize(), form->LbInfo->font().pixelSize());
    }
}

// A screen reader presents a dialog as it opens by its title, then the
// texts in it that label nothing, or where there are none its description
// (Orca: « Statistiques — Kolbrix dialog Cette partie : … », then « Fermer
// push button »). Each window is a dialog whose every text is labelled by
// its page, and whose description is its text made to be heard; the
// display tests hear it with Orca.
TEST_F(SideWindows, EachIsReadOutAsItOpens)
{
    playSome();
    struct Row {
        const SideCase& side;
        QStringList says;
    };
    const Row rows[] = {
        {kSideWindows[0],
         {QStringLiteral("Au démarrage, vous bénéficiez d'un crédit de 10 essais."),
          QStringLiteral("Tableau des gains : Carré : As, 50 ;"),
          QStringLiteral("Paire noire : Dix, 5."), QStringLiteral("la paire rouge avant la noire.")}},
        {kSideWindows[1],
         {QStringLiteral("Cette partie : 3 tirages, 1 gagnant, 15 crédits gagnés, retour 500,00\u00a0%."),
          QStringLiteral("Toutes les parties : 3 tirages"), QStringLiteral("Retour théorique : 59,52\u00a0%.")}},
        {kSideWindows[2],
         {QStringLiteral("Kolbrix " KOLBRIX_VERSION), QStringLiteral("GNU General Public License"),
          settings::open().fileName()}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.side.window);
        QWidget* w = open(r.side);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        EXPECT_EQ(iface->role(), QAccessible::Dialog);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(r.side.title));
        const QString description = iface->text(QAccessible::Description);
        for (const QString& part : r.says)
            EXPECT_TRUE(description.contains(part)) << part.toStdString() << " not in " << description.toStdString();
        // Words, not the panel's arrows; one line.
        EXPECT_FALSE(description.contains(QStringLiteral("=>"))) << description.toStdString();
        EXPECT_FALSE(description.contains(u'\n')) << description.toStdString();
        // Nothing else is read in its place.
        for (QLabel* label : w->findChildren<QLabel*>()) {
            QAccessibleInterface* l = QAccessible::queryAccessibleInterface(label);
            EXPECT_FALSE(l->relations(QAccessible::Label).isEmpty())
                << "unlabelled: " << label->text().left(40).toStdString();
        }
        type(Qt::Key_Escape);
    }
    // The statistics' description follows the game.
    seedDraws(seedPaying(QString()));
    pull();
    platform.clock.advance(12 * machine::kStepMs);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(form->findChild<StatisticsWindow*>())
                    ->text(QAccessible::Description)
                    .contains(QStringLiteral("Cette partie : 4 tirages, 1 gagnant")));
}

// The program names itself once; the settings are the same file whether
// it has or not.
TEST(Settings, OneFileByEveryWay)
{
    OwnSettings own;
    EXPECT_EQ(QSettings().fileName(), settings::open().fileName());
    EXPECT_EQ(gameSettingsFile().fileName(), settings::open().fileName());
    // The desktop's settings file on Linux, an INI file on Windows.
    const QString file = QSettings::defaultFormat() == QSettings::IniFormat
        ? QStringLiteral("/kolbrix/kolbrix.ini")
        : QStringLiteral("/kolbrix/kolbrix.conf");
    EXPECT_TRUE(settings::open().fileName().endsWith(file)) << qPrintable(settings::open().fileName());
}

} // namespace
