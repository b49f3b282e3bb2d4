/*
 * Exercises the Qt controls that stand apart from any dataset: a button strip, a radio group,
 * palette skins, translated captions and a scrolling canvas. Each test builds its own widgets,
 * drives them by method calls or simulated clicks, and reads the result back through getters,
 * signals or Qt's own properties. The skin tests change the application palette, which outlives
 * their engine, so they deactivate it before finishing. Qt needs a QApplication in place before
 * the widgets here are built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <set>
#include <stdexcept>

#include "platform/ui/apply_texts.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/design_canvas.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/skin_engine.h"

using namespace morvane;

TEST(Navigator, ButtonSetsAndWidths) {
    DBNavigator navigator;
    // Each shown button takes 29 pixels: 7 * 29 = 203 here, and 4 * 29 = 116 for the read-only
    // set.
    EXPECT_EQ(navigator.VisibleButtonCount(), 7);
    EXPECT_EQ(navigator.width(), 203);
    // The navigator itself is not shown, so isVisible() would be false for each button;
    // isVisibleTo() tells whether one would appear along with its parent.
    EXPECT_FALSE(navigator.Button(NavigateButton::Edit)->isVisibleTo(&navigator));
    EXPECT_TRUE(navigator.Button(NavigateButton::Cancel)->isVisibleTo(&navigator));

    navigator.ShowReadOnlySet();
    EXPECT_EQ(navigator.VisibleButtonCount(), 4);
    EXPECT_EQ(navigator.width(), 116);
    EXPECT_FALSE(navigator.Button(NavigateButton::Insert)->isVisibleTo(&navigator));

    navigator.ShowNormalSet();
    EXPECT_EQ(navigator.width(), 203);
}

TEST(Navigator, ReportsTheButtonBeforeAndAfterItActs) {
    DBNavigator navigator;
    std::vector<std::pair<char, NavigateButton>> order;
    // Both handlers append to one list, which keeps the order across the two signals; a separate
    // spy for each signal would lose it.
    QObject::connect(&navigator, &DBNavigator::BeforeAction, [&](NavigateButton b) {
        order.push_back({'b', b});
    });
    QObject::connect(&navigator, &DBNavigator::Clicked, [&](NavigateButton b) { order.push_back({'a', b}); });
    navigator.Button(NavigateButton::Insert)->click();
    navigator.Button(NavigateButton::Delete)->click();
    const std::vector<std::pair<char, NavigateButton>> expected = {{'b', NavigateButton::Insert},
                                                                   {'a', NavigateButton::Insert},
                                                                   {'b', NavigateButton::Delete},
                                                                   {'a', NavigateButton::Delete}};
    EXPECT_EQ(order, expected);
}

TEST(RadioGroup, IndexFollowsChoicesAndOnlyUserClicksSignal) {
    RadioGroup group;
    group.SetItems({"Standard", "Argument"});
    EXPECT_EQ(group.ItemIndex(), -1);
    QSignalSpy clicked(&group, &RadioGroup::Clicked);
    // A choice made by code moves the index silently; the click() below goes the way of a user's
    // click and adds one signal.
    group.SetItemIndex(1);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(clicked.count(), 0);
    group.Item(0)->click();
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(clicked.count(), 1);
    group.SetItemText(1, "Argument !");
    EXPECT_EQ(group.ItemText(1), "Argument !");
}

TEST(SkinEngine, ActivateAppliesTheLoadedSkin_DeactivateRestoresThePlainLook) {
    // Taken before the engine touches the palette, as the reference for the look that Deactivate
    // has to bring back.
    const QColor plainWindow = QApplication::palette().color(QPalette::Window);
    SkinEngine engine;
    engine.Load(3);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), plainWindow)
        << "loading alone applies nothing";
    engine.Activate();
    const QColor skin3 = QApplication::palette().color(QPalette::Window);
    EXPECT_NE(skin3, plainWindow);
    engine.Load(5);
    const QColor skin5 = QApplication::palette().color(QPalette::Window);
    EXPECT_NE(skin5, skin3) << "loading while active restyles";
    EXPECT_EQ(engine.LoadedSkin(), 5);
    engine.Deactivate();
    EXPECT_FALSE(engine.IsActive());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), plainWindow);
    // Indexes run from 0 to 9, so 10 is the first one refused, here with the engine inactive.
    EXPECT_THROW(engine.Load(10), std::out_of_range);
}

TEST(SkinEngine, TenDistinctSkins) {
    std::set<QString> names;
    // A set drops duplicates, so ten entries at the end mean that no two skins share a name or a
    // window colour.
    std::set<QRgb> windows;
    SkinEngine engine;
    engine.Activate();
    for (int i = 0; i < SkinEngine::kSkinCount; ++i) {
        names.insert(SkinEngine::SkinName(i));
        engine.Load(i);
        windows.insert(QApplication::palette().color(QPalette::Window).rgb());
    }
    engine.Deactivate();
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(windows.size(), 10u);
}

TEST(ApplyControlTexts, SetsCaptionsHintsAndNavigatorHints_RejectsUnknownControls) {
    QMainWindow window;
    auto* label = new QLabel(&window);
    // Rows find their control by object name, so the names set here must match those in the table.
    label->setObjectName("Label11");
    auto* navigator = new DBNavigator(&window);
    navigator->setObjectName("DBNavigator1");
    auto* group = new RadioGroup(&window);
    group->setObjectName("RadioGroup1");
    group->SetItems({"a", "b"});
    // Each row ends with the French text, then the English one, in single-byte characters: 0xE9 is
    // é. An index of -1 goes with properties that need none, and an empty control name means the
    // window itself. The literal with 0xEE is split in two because the c of "chir" is a hex digit
    // and would be read into the escape.
    const std::vector<ControlText> rows = {
        {"W", "Label11", TextProperty::Caption, -1, "Cl\xE9", "Key"},
        {"W", "Label11", TextProperty::Hint, -1, "indice", "hint"},
        {"W", "DBNavigator1", TextProperty::ItemHint, 9,
         "Rafra\xEE"
         "chir",
         "Refresh"},
        {"W", "RadioGroup1", TextProperty::Caption, -1, "Filtre ", "Filter "},
        {"W", "RadioGroup1", TextProperty::ItemText, 1, "Deux", "Two"},
        {"W", "", TextProperty::Caption, -1, "Fen\xEAtre", "Window"},
    };
    ApplyControlTexts(&window, rows, 'F');
    EXPECT_EQ(label->text(), QString::fromUtf8("Clé"));
    EXPECT_EQ(label->toolTip(), "indice");
    EXPECT_EQ(navigator->ButtonHint(9), QString::fromUtf8("Rafraîchir"));
    EXPECT_EQ(group->title(), "Filtre ");
    EXPECT_EQ(group->ItemText(1), "Deux");
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Fenêtre"));
    ApplyControlTexts(&window, rows, 'E');
    EXPECT_EQ(label->text(), "Key");
    EXPECT_EQ(window.windowTitle(), "Window");

    EXPECT_THROW(ApplyControlTexts(&window, {{"W", "Label99", TextProperty::Hint, -1, "x", "y"}}, 'F'),
                 std::logic_error);
    // The group has only items 0 and 1, so item 5 is refused just as an unknown control name is.
    EXPECT_THROW(ApplyControlTexts(&window, {{"W", "RadioGroup1", TextProperty::ItemText, 5, "x", "y"}}, 'F'),
                 std::logic_error);
}

// The scroll range follows where the shown controls are now, not where they
// were when the canvas was built.
TEST(DesignCanvas, ScrollRangeFollowsItsShownControls) {
    QScrollArea scroll;
    // A frame would take pixels from the viewport and spoil the exact 200 by 100.
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setWidgetResizable(true);
    auto* canvas = new DesignCanvas;
    auto* first = new QLabel(canvas);
    first->setGeometry(10, 10, 50, 20);
    auto* moving = new QLabel(canvas);
    moving->setGeometry(20, 40, 30, 20);
    scroll.setWidget(canvas);
    scroll.resize(200, 100);
    scroll.show();
    // How far the content reaches by scrolling; the viewport's size when nothing scrolls.
    auto reach = [&] {
        QApplication::processEvents();
        // A scroll bar's maximum is content minus viewport, so adding the viewport back gives the
        // content size even when a bar narrows the viewport: 155 + 185 = 340.
        return QSize(scroll.horizontalScrollBar()->maximum() + scroll.viewport()->width(),
                     scroll.verticalScrollBar()->maximum() + scroll.viewport()->height());
    };
    EXPECT_EQ(reach(), QSize(200, 100));

    moving->setGeometry(300, 250, 40, 20);
    // Right edge 300 + 40, bottom edge 250 + 20.
    EXPECT_EQ(reach(), QSize(340, 270));
    moving->hide();
    EXPECT_EQ(reach(), QSize(200, 100));
    moving->show();
    EXPECT_EQ(reach(), QSize(340, 270));
    moving->resize(60, 30);
    EXPECT_EQ(reach(), QSize(360, 280));

    // Added once shown, and moved while the canvas is hidden.
    auto* late = new QLabel(canvas);
    late->setGeometry(400, 20, 10, 10);
    late->show();
    // The width now comes from this label, 400 + 10, and the height still from the other one, 250
    // + 30.
    EXPECT_EQ(reach(), QSize(410, 280));
    scroll.hide();
    // The new bottom edge, 390 + 10 = 400, has to count once the canvas is shown again, although
    // the move happened out of sight.
    late->move(400, 390);
    scroll.show();
    EXPECT_EQ(reach(), QSize(410, 400));
    delete late;
    EXPECT_EQ(reach(), QSize(360, 280));
}
