// The scene container of a canvas: its groups, taps, states, metrics, pictures and heads-up
// items, with the small game classes it carries.
#include "component_canvas.h"
#include "render/basic_game.h"
#include "render/components/axis_handles.h"
#include "render/components/descrip_text_render_component.h"
#include "render/game_characters.h"
#include "render/heads_up_items.h"
#include "render/interaction_manager.h"
#include "render/render_layers_texture_entity.h"
#include "render/render_text_entity.h"
#include "render/weapon_renders.h"
#include "scene/dynamic_body.h"
#include "scene/game_players.h"
#include "scene/game_weapons.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using SceneContainer = tvk::test::componentCanvas;

struct tapRecord {
    int touchType;
    float x, y;
};

// Replaces the default state (same type 0) and writes down what reaches it.
class recordingState : public localGameDefaultState {
public:
    // Passes neverDone to the base, so the state does not end by itself during a test. The two
    // vectors belong to the test, and this class only writes to them.
    explicit recordingState(std::vector<tapRecord>* taps, std::vector<std::vector<float>>* tilts)
        : localGameDefaultState(stateObject::neverDone, nullptr), taps(taps), tilts(tilts)
    {
    }
    void tap(int touchType, float x, float y) override { taps->push_back({touchType, x, y}); }
    void tilt(float x, float y, float z) override { tilts->push_back({x, y, z}); }

    std::vector<tapRecord>* taps;
    std::vector<std::vector<float>>* tilts;
};

class countingObject : public basicGameProcessInterface {
public:
    explicit countingObject(int* deletions, bool markInUpdate = false)
        : deletions(deletions), markInUpdate(markInUpdate)
    {
    }
    // Counts through a pointer, so the test can still read the number when the object itself is
    // gone.
    ~countingObject() override { ++*deletions; }
    void update() override
    {
        ++updates;
        // Marks the object while its group is being updated, the case in which removing it on the
        // spot would disturb the loop over the group.
        if (markInUpdate) markedForRemoval = true;
    }
    void tap(int touchType, float x, float y) override { taps.push_back({touchType, x, y}); }

    int* deletions;
    bool markInUpdate;
    int updates = 0;
    std::vector<tapRecord> taps;
};

} // namespace

TEST_F(SceneContainer, TapsReachTheTappedGroupsAndTheStateInWorldUnits)
{
    EXPECT_EQ(game->currentState, 0);
    std::vector<tapRecord> taps;
    std::vector<std::vector<float>> tilts;
    tvk::test::captureReports();
    // Takes the place of the default state, since both have type 0 and the current state is 0.
    // What is reported meanwhile is captured and dropped.
    game->addState(new recordingState(&taps, &tilts));
    tvk::test::takeReports();

    int deletions = 0;
    auto* listening = new countingObject(&deletions);
    auto* deaf = new countingObject(&deletions);
    game->addGameProcessObject("buttons", listening);
    game->addGameProcessObject("ui", deaf);
    EXPECT_EQ(listening->owner, game.get());
    // The centre of the view. No group takes it yet, but the state does, which is why two taps are
    // recorded further down and the listening object has one.
    game->tap(0, 160.0f, 100.0f);
    EXPECT_TRUE(listening->taps.empty()) << "a new group takes no taps";
    game->setGroupTaps("buttons", true);
    game->tap(1, 320.0f, 0.0f);
    ASSERT_EQ(listening->taps.size(), 1u);
    EXPECT_FLOAT_EQ(listening->taps[0].x, 320.0f) << "objects get view coordinates";
    EXPECT_TRUE(deaf->taps.empty());

    // The 320 × 200 view shows 20 × 12.5 units about the origin.
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].touchType, 0);
    EXPECT_NEAR(taps[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(taps[0].y, 0.0f, 1e-5f);
    EXPECT_EQ(taps[1].touchType, 1);
    // One pixel is 20 / 320 = 0.0625 units, so (320, 0) becomes (160 × 0.0625, −100 × 0.0625) =
    // (10, −6.25). A view y of 0 is the lower edge: the axis is not flipped.
    EXPECT_NEAR(taps[1].x, 10.0f, 1e-5f);
    EXPECT_NEAR(taps[1].y, -6.25f, 1e-5f);
    // Kept in view coordinates, not in the world units the state was given.
    EXPECT_FLOAT_EQ(game->lastTap.x, 320.0f);

    std::vector<float> handled;
    // The handler takes x and y first and the type last, unlike tap itself, and its coordinates
    // are those of the view.
    game->tapHandler = [&](float x, float y, int type) { handled = {x, y, float(type)}; };
    game->tap(2, 5.0f, 6.0f);
    EXPECT_EQ(handled, (std::vector<float>{5.0f, 6.0f, 2.0f}));
    EXPECT_EQ(taps.size(), 2u) << "the handler takes the tap in place of the state";
    // Cleared so that the later taps go to the state again, which the missing-state check below
    // depends on.
    game->tapHandler = nullptr;

    // Smoothed tilt: a short one forwards straight down and back.
    game->filterTilt(0.05f, 0.0f, 0.0f);
    game->filterTilt(10.0f, 0.0f, 0.0f);
    ASSERT_EQ(tilts.size(), 2u);
    EXPECT_EQ(tilts[0], (std::vector<float>{0.0f, -1.0f, -1.0f}));
    // Each call keeps 0.9 of the old value and adds 0.1 of the new one: 0.05 gives 0.005, then 10
    // gives 0.0045 + 1 = 1.0045. That sum is stored as it is, while the state receives 1.
    EXPECT_NEAR(game->tiltValue[0], 0.9f * 0.005f + 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(tilts[1][0], 1.0f);

    // No state is registered under 7, so both calls have to report it and return without using a
    // null state.
    game->currentState = 7;
    tvk::test::captureReports();
    game->tap(0, 1.0f, 1.0f);
    game->tilt(0.0f, 0.0f, 1.0f);
    const std::string out = tvk::test::takeReports();
    EXPECT_NE(out.find("basicGame::tap() - ERROR! game_state is NULL!"), std::string::npos);
    EXPECT_NE(out.find("basicGame::tilt() - ERROR! game_state is NULL!"), std::string::npos);
}

TEST_F(SceneContainer, GroupsUpdateRemoveAndFindTheirObjects)
{
    int deletions = 0;
    auto* leaving = new countingObject(&deletions, true);
    auto* borrowed = new countingObject(&deletions, true);
    // An object that is not owned is unlinked when marked, but not deleted.
    borrowed->notOwned = true;
    auto* staying = new countingObject(&deletions);
    for (basicGameProcessInterface* object :
         {static_cast<basicGameProcessInterface*>(leaving), static_cast<basicGameProcessInterface*>(borrowed),
          static_cast<basicGameProcessInterface*>(staying)})
        game->addGameProcessObject("ui", object);
    tvk::test::captureReports();
    // Refused even under another group name: the check covers the whole container, as an object
    // held by two groups could be deleted twice.
    EXPECT_FALSE(game->addGameProcessObject("other", staying));
    EXPECT_NE(tvk::test::takeReports().find("Adding object that already exists for id: " +
                                            std::to_string(staying->id)),
              std::string::npos);

    // Read now because the object is deleted further down, and the last check needs its id after
    // that.
    const int stayingId = staying->id;
    game->update();
    EXPECT_EQ(deletions, 1) << "marked in its own update, deleted at the end of it";
    // Three were added. The owned and the borrowed one have both left the list, and only the owned
    // one was deleted.
    EXPECT_EQ(game->getGroup("ui").size(), 1u);
    EXPECT_EQ(staying->updates, 1);
    EXPECT_EQ(borrowed->updates, 1);
    // The container has let go of it, so the test deletes it, which brings the count to 2.
    delete borrowed; // only unlinked: still ours
    EXPECT_EQ(deletions, 2);

    // Directible objects by name, and a child losing its parent.
    auto* parent = new directibleGameProcessInterface("parent");
    auto* child = new directibleGameProcessInterface("child");
    auto* twin = new directibleGameProcessInterface("child");
    game->addGameProcessObject("ui", parent);
    game->addGameProcessObject("ui", child);
    game->addGameProcessObject("ui", twin);
    // Two objects share this name, and the one added first is the answer.
    EXPECT_EQ(game->getProcessObjectByName("ui", "child"), child);
    EXPECT_EQ(game->getProcessObjectByName("ui", "none"), nullptr);
    child->setParentObject(parent);
    EXPECT_EQ(child->validateParent(), parent);
    // The mark alone is enough, with no update in between: the child must not return a parent that
    // is about to be deleted, so it drops the link and sets its parent id to −1.
    parent->markedForRemoval = true;
    EXPECT_EQ(child->validateParent(), nullptr);
    EXPECT_EQ(child->parentId, -1);
    EXPECT_TRUE(game->isProcessObjectAlive(stayingId, staying));

    // Unlike the sweep after an update, removing a whole group pays no heed to this flag. The
    // third deletion shows it.
    staying->notOwned = true;
    game->removeGroup("ui");
    EXPECT_EQ(deletions, 3) << "removing a group deletes even objects it does not own";
    EXPECT_TRUE(game->getGroup("ui").empty());
    // The pointer no longer leads to an object, so the answer has to come from what the container
    // holds and not from reading through it.
    EXPECT_FALSE(game->isProcessObjectAlive(stayingId, staying));

    tvk::test::captureReports();
    game->printStats();
    // The group's name is still listed here, with nothing in it.
    EXPECT_NE(tvk::test::takeReports().find("basicGame category: ui has 0 objects."), std::string::npos);
}

TEST_F(SceneContainer, FitSizesFollowTheScreenRectangle)
{
    struct row {
        // The columns a and b are a width to height ratio, and the fit is the largest rectangle of
        // that ratio inside the screen. For 4 : 3 in 1000 × 500 the height limits it, and the
        // width is 500 / 3 × 4 = 666.7. For 2 : 1 in 400 × 800 the width limits it, and the height
        // is 200.
        float screenWidth, screenHeight, a, b, fitWidth, fitHeight;
    };
    for (const row& r : {row{1024, 768, 4, 3, 1024, 768}, row{1000, 500, 4, 3, 500.0f / 3 * 4, 500},
                         row{1000, 500, 3, 4, 375, 500}, row{400, 800, 2, 1, 400, 200}}) {
        // Written straight into the manager, so only the numbers change and the canvas keeps its
        // size.
        manager->viewportRect[2] = r.screenWidth;
        manager->viewportRect[3] = r.screenHeight;
        EXPECT_NEAR(game->getFitWidth(r.a, r.b), r.fitWidth, 1e-3f)
            << r.screenWidth << " x " << r.screenHeight;
        EXPECT_NEAR(game->getFitHeight(r.a, r.b), r.fitHeight, 1e-3f)
            << r.screenWidth << " x " << r.screenHeight;
    }
    // The last row left the screen 400 wide, and a quarter of that is 100.
    EXPECT_FLOAT_EQ(game->getScreenX(0.25f), 100.0f);
    EXPECT_FALSE(manager->depthTest) << "the container draws without a depth test";
}

TEST_F(SceneContainer, AMissingPictureShowsAnErrorPictureAndTheGizmoStillWorks)
{
    // With the second argument true, a missing picture gives null and no error picture takes its
    // place. This runs first, before one has been kept under that name.
    EXPECT_EQ(game->getGameTexture("no-such-picture.png", true), nullptr);
    tvk::test::captureReports();
    textureObject* error = game->getGameTexture("no-such-picture.png");
    auto* move = new simpleAxisMoveComponent("move", "no-such-picture.png", "ui-translate-arrow2.png",
                                             "ui-translate-ball.png", game.get());
    const std::string out = tvk::test::takeReports();
    EXPECT_NE(
        out.find(
            "basicGame::getGameTexture() - Warning! Could not find texture with name: no-such-picture.png"),
        std::string::npos);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(game->getGameTexture("no-such-picture.png"), error) << "kept like any picture";
    game->addToUi(move);
    // The gizmo was not given a size or place when it was made, so these properties are set before
    // the first frame. It is 4 units high about the origin, and (0, 1.8) is near its upper end.
    for (const char* property : {"width", "height"})
        move->setConstantProperty(property, 4.0f);
    for (const char* property : {"posX", "posY", "angle"})
        move->setConstantProperty(property, 0.0f);
    move->setConstantProperty("alpha", 1.0f);
    frame();
    EXPECT_EQ(move->pickHandle(0.0f, 1.8f), 1);
    shot("gizmo_missing_picture");
    // The error picture is strongly red: high in the first channel here and low in the second one
    // below.
    EXPECT_GT(pixelAt(0.0f, 1.8f)[0], 200) << "the error picture is drawn";
    EXPECT_LT(pixelAt(0.0f, 1.8f)[1], 60);
}

TEST_F(SceneContainer, TitleDisplaysShowTheScoreAndCollectTokens)
{
    textureObject* plain = game->getPlainTexture();
    textureObject* font = game->getGameTexture("fontTexture.png");
    auto* display = new basicGameTitleDisplay(plain, font, plain, b2Vec2(0, 0), 4, 2, 0.05f, b2Vec2(0, -0.5f),
                                              game.get(), true);
    game->addTitleDisplay(display);
    display->displayMode = basicGameTitleDisplay::kTimer;
    for (const auto& [score, text] :
         {std::pair<int, const char*>{600, "10:00"}, {9, "0:09"}, {65, "1:05"}, {0, "0:00"}}) {
        // The score is taken as seconds. The seconds part is padded to two digits and the minutes
        // are not, so 9 reads 0:09 and 65 reads 1:05.
        display->score = score;
        EXPECT_EQ(display->scoreText(), text);
    }
    // A mode that is neither timer nor number gives an empty text.
    display->displayMode = 2;
    EXPECT_EQ(display->scoreText(), "");
    display->displayMode = basicGameTitleDisplay::kNumber;
    display->score = 0;

    // One token flies in from the right; one counted elsewhere too; one never handed over.
    auto* flying =
        new basicGameScoreToken(plain, plain, b2Vec2(8, 0), b2Vec2(0, 0), b2Vec2(0, 0), 60.0f, game.get());
    flying->value = 5;
    // Made small so that it does not touch the display from x = 8 in the first frame, as the two
    // other tokens do.
    flying->picture->width = flying->picture->height = 1.0f;
    game->addScoreToken(flying);
    auto* shared =
        new basicGameScoreToken(plain, plain, b2Vec2(0, 0), b2Vec2(0, 0), b2Vec2(0, 0), 1.0f, game.get());
    shared->value = 3;
    game->addScoreToken(shared);
    auto* unlisted =
        new basicGameScoreToken(plain, plain, b2Vec2(0, 0), b2Vec2(0, 0), b2Vec2(0, 0), 1.0f, game.get());
    unlisted->value = 100;
    auto* other = new basicGameTitleDisplay(plain, font, plain, b2Vec2(0, 0), 4, 2, 0.05f, b2Vec2(0, 0),
                                            game.get(), true);
    game->addTitleDisplay(other);
    other->collectList.push_back(shared);
    // Set directly, so the display holds one token that other also lists and one the game was not
    // given.
    display->collectList = {flying, shared, unlisted};

    frame();
    // The shared and unlisted tokens overlap the frame at once: each is deleted once (the
    // sanitizers watch), the shared one leaves the other display's list too.
    EXPECT_EQ(display->score, 103);
    EXPECT_FLOAT_EQ(display->flash, 0.95f);
    EXPECT_TRUE(other->collectList.empty());
    // Losing a token to another display brings no score.
    EXPECT_EQ(other->score, 0);
    ASSERT_EQ(display->collectList.size(), 1u);
    EXPECT_LT(flying->motion.pos.x, 8.0f) << "pulled towards its target";

    display->countValues = false;
    // Bounded, so a token that does not arrive fails the check below instead of looping for ever.
    // Once it is collected the pointer may only be compared, not followed.
    for (int i = 0; i < 30 && game->holdsScoreToken(flying); ++i)
        frame();
    EXPECT_FALSE(game->holdsScoreToken(flying));
    EXPECT_TRUE(display->collectList.empty());
    // The flying token would have made it 108. The flash further down still starts, as it does not
    // depend on counting.
    EXPECT_EQ(display->score, 103) << "collected without counting";
    EXPECT_EQ(display->labelText->getText(), "103");
    EXPECT_GT(display->flash, 0.0f);
}

TEST_F(SceneContainer, DescribePanelsPointAtTheirTarget)
{
    textureObject* plain = game->getPlainTexture();
    // The screen rectangle is 320 × 200: a 40 × 40 box around (150, 150) fits, so the
    // panel sits there and its nearest corner (140, 140) points back at the target.
    tvk::test::captureReports();
    auto* panel = new basicDescribePanel(game.get(), plain, b2Vec2(100, 100), b2Vec2(50, 50), 40, 40, 10, 5,
                                         b2Vec2(10, 10));
    auto* stuck = new basicDescribePanel(game.get(), plain, b2Vec2(100, 100), b2Vec2(200, 0), 40, 40, 10, 5,
                                         b2Vec2(200, 0));
    const std::string out = tvk::test::takeReports();
    game->addDescribePanel(panel);
    game->addDescribePanel(stuck);
    // The panel lies up and to the right of its target, so the way back from (140, 140) to (100,
    // 100) is (−40, −40): −135 degrees, or −2.356 radians.
    EXPECT_NE(out.find("-135"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(panel->startPoint.x, 140.0f);
    EXPECT_FLOAT_EQ(panel->startPoint.y, 140.0f);
    EXPECT_NEAR(panel->arrowEntity->rotation, -2.3561945f, 1e-5f);
    // A box about (300, 100) reaches the screen's edge: the place is target − anchor =
    // (−100, 100), whose first corner (−100 + 200, 100) is the target itself.
    EXPECT_FLOAT_EQ(stuck->startPoint.x, 100.0f);
    // Start point and target are the same, so there is no direction to normalise. It has to stay
    // zero, and the arrow of this panel does not move.
    EXPECT_FLOAT_EQ(stuck->direction.Length(), 0.0f);

    game->update();
    game->update();
    EXPECT_NEAR(panel->arrowEntity->opacity, 0.1f, 1e-6f);
    // Two updates have moved the arrow 2 units in all along the diagonal, which is 2 / √2 on each
    // axis. The opacity has risen to 0.1 in the same time.
    EXPECT_NEAR(panel->arrowEntity->position.x, 140.0f - 2.0f / std::sqrt(2.0f), 1e-4f);
    EXPECT_FLOAT_EQ(stuck->arrowEntity->position.x, 100.0f);
    game->removeDescribePanel(stuck); // deleted once (the sanitizers watch)
    // The panel is already deleted, so the second call may only look for the pointer in the list
    // and must do nothing when it is not there.
    game->removeDescribePanel(stuck);
}

TEST_F(SceneContainer, DescriptionTextCastsItsShadowAndComesBackOnTop)
{
    auto* label = new descripTextRenderComponent(game.get(), b2Vec2(20, 30), 0.5f);
    game->addToUi(label);
    label->setViewSize(320, 200);
    label->setText("Bones");
    label->setAlpha(0.5f);
    label->update();
    // The shadow is one unit right of the text's place at (20, 30) and one unit below it.
    EXPECT_FLOAT_EQ(label->shadowText->position[0], 21.0f);
    EXPECT_FLOAT_EQ(label->shadowText->position[1], 29.0f);
    EXPECT_EQ(label->shadowText->fontTexture, game->getGameTexture("fontTexture2.png"));
    EXPECT_FLOAT_EQ(label->getAlpha(), 0.5f);

    // Added after the label, so it is last in the manager's list and drawn over the text.
    auto* cover = game->makeSprite(game->getPlainTexture(), 0.0f);
    // One update was made above and eight follow here, nine in all. The next one is the tenth, and
    // it moves the main text back to the end of the list.
    for (int i = 1; i < 9; ++i)
        label->update();
    EXPECT_EQ(manager->entities.back(), cover) << "covered until the tenth update";
    label->update();
    EXPECT_EQ(manager->entities.back(), label->mainText);
}

TEST_F(SceneContainer, PicksPlayersCharactersAndWeapons)
{
    // Interaction: overlapping candidates both hit, in the order added.
    auto* first = game->makeSprite(game->getPlainTexture(), 0.0f);
    auto* second = game->makeSprite(game->getPlainTexture(), 0.0f);
    interactionManager picker;
    picker.pick(b2Vec2(0, 0));
    EXPECT_TRUE(picker.getHits().empty());
    // Added in the reverse of the order they were made, so the result can tell the order of adding
    // from the order of creation.
    picker.addCandidate(second);
    picker.addCandidate(first);
    picker.pick(b2Vec2(1, 1));
    EXPECT_EQ(picker.getHits(), (std::vector<renderBasicEntity*>{second, first}));
    // Each pick starts afresh: a miss clears the hits of the pick before it.
    picker.pick(b2Vec2(50, 50));
    EXPECT_TRUE(picker.getHits().empty());

    // Characters initialise once; an unknown id answers 0 with a message.
    class counted : public gameCharacter {
    public:
        void initialize() override
        {
            ++initialisations;
            gameCharacter::initialize();
        }
        int action(int kind, void*, void*, void*, float) override { return kind * 2; }
        int initialisations = 0;
    };
    gameCharacterManager characters(nullptr, nullptr);
    auto* hero = new counted;
    // Put straight into the table without being initialised, which leaves that to the first
    // dispatch.
    characters.characters[4] = hero;
    EXPECT_EQ(characters.dispatchAction(4, 3, nullptr, nullptr, nullptr, 0.0f), 6);
    EXPECT_EQ(characters.dispatchObject(4, nullptr), 0);
    // Two dispatches were made, one with an action and one with an object, and only one of them
    // initialised the character.
    EXPECT_EQ(hero->initialisations, 1);
    tvk::test::captureReports();
    EXPECT_EQ(characters.dispatchAction(9, 3, nullptr, nullptr, nullptr, 0.0f), 0);
    EXPECT_NE(tvk::test::takeReports().find("ERROR! Game Character NOT FOUND in table!"), std::string::npos);

    // The user's weapon has no body: its queries answer from the origin.
    weaponManager weapons(manager.get());
    auto* user = new userWeapon(nullptr);
    weapons.weapons.push_back(user);
    user->mountOffset = b2Vec2(1, 2);
    user->angleOffset = 0.5f;
    EXPECT_EQ(user->getWeaponType(), 6);
    EXPECT_FLOAT_EQ(user->getMountPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(user->getMountAngle(), 0.5f);
    // With no target the aim point is the origin too. Once a target is set, the aim point and the
    // value are read from it.
    EXPECT_FLOAT_EQ(user->getAimPoint().x, 0.0f);
    weaponTarget target{b2Vec2(3, 4), 7.0f};
    user->target = &target;
    EXPECT_FLOAT_EQ(user->getAimPoint().y, 4.0f);
    EXPECT_FLOAT_EQ(user->getTargetValue(), 7.0f);
    weapons.touch(true, 160, 100);
    EXPECT_TRUE(weapons.touching);
    // The touch is noted by the manager, but −1000, the value the weapon had before, stays.
    EXPECT_FLOAT_EQ(user->aimPoint.x, -1000.0f) << "not user-controlled: not aimed";
    user->userControlled = true;
    // The view's corner opposite its origin: 160 × 0.0625 = 10 and 100 × 0.0625 = 6.25 units from
    // the centre. The weapon is aimed although this call ends the touch.
    weapons.touch(false, 320, 200);
    EXPECT_FALSE(weapons.touching);
    EXPECT_NEAR(user->aimPoint.x, 10.0f, 1e-5f);
    EXPECT_NEAR(user->aimPoint.y, 6.25f, 1e-5f);

    // Players go with their dead body.
    int updates = 0;
    class countingPlayer : public basicPlayer {
    public:
        explicit countingPlayer(int* updates) : updates(updates) {}
        void update() override { ++*updates; }
        int* updates;
    };
    basicDynamicBody body(1, false, b2Vec2(0, 0), 0.0f, 1.0f, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f);
    auto* player = new countingPlayer(&updates);
    // Only this player is tied to a body. The one added next has no owner and must not be taken
    // for a player whose body has died.
    player->owner = &body;
    game->getPlayers()->addPlayer(player);
    game->getPlayers()->addPlayer(new countingPlayer(&updates));
    game->update();
    EXPECT_EQ(updates, 2);
    body.dead = true;
    game->update();
    // Only the player without a body adds one. The other is dropped without a last update, so no
    // player code runs for a dead body.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(game->getPlayers()->players.size(), 1u);
}
