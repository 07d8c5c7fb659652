/*
 * Checks two managers that drive render regions from keyed curves: one swaps the image a region
 * shows by warping its UVs, the other sets its opacity and colour. A region gets at most one motor
 * through addMotorForRegion, and a bake resets the manager, then runs one step per frame, with the
 * motors writing their values into the region. The UV step sets the warp parameters alone;
 * runUvWarp then changes the UV array. The JSON tests save, alter the text and read it into a
 * second manager, where motors know their region by id until they are linked.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/mesh_render_region.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "quad_region.h"
#include "section_text.h"
#include "support/report_capture.h"

using glm::vec2;
using scenetest::quadRegion;

namespace {

// Bakes frames 0 .. frames - 1 as the cache bake steps the manager.
template <class Manager> void bake(Manager& mgr, int frames)
{
    // The reset comes first so that a second bake on the same manager starts from frame 0 again. A
    // step applies the current frame and then moves the time on by 1/24.
    mgr.resetAllToTime(0.0f);
    mgr.setTime(0.0f);
    mgr.setStep(1.0f / 24.0f);
    for (int f = 0; f < frames; ++f)
        mgr.runStep();
}

} // namespace

TEST(UVMotorManager, NamesImageTagsAndRegionLookup)
{
    quadRegion quad;
    meshUVMotorManager mgr;
    EXPECT_EQ(mgr.getName(), "default");
    meshUVSwapMotor* first = mgr.addMotorForRegion(quad.region.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "mesh_uv_1");
    EXPECT_EQ(first->getRegionId(), 7);
    EXPECT_EQ(mgr.addMotorForRegion(quad.region.get()), nullptr) << "the region has its motor";
    EXPECT_EQ(mgr.getMotorForRegion(quad.region.get()), first);

    // Named by the caller, yet it counts for makeUniqueName, which skips to 3.
    auto* second = new meshUVSwapMotor();
    second->setName("mesh_uv_2");
    mgr.addMotor(second);
    EXPECT_EQ(mgr.makeUniqueName(), "mesh_uv_3");
    EXPECT_EQ(mgr.findMotorByName("mesh_uv_2"), second);
    // Removing a motor gives ownership back to the caller, which is why it is deleted by hand
    // below.
    mgr.removeMotor(second);
    EXPECT_EQ(mgr.findMotorByName("mesh_uv_2"), nullptr);
    delete second;

    // Negative (atlas) tags never lower the next tag.
    EXPECT_EQ(mgr.addImage(vec2(0), vec2(1), vec2(1)), 1);
    mgr.getImages().clear();
    // Stored under the negated id, -4. Tag 1 is still the next one, where the highest tag plus one
    // would give -3.
    mgr.addAtlasImage(4, vec2(0), vec2(10), 11, 11);
    EXPECT_EQ(mgr.addImage(vec2(0), vec2(1), vec2(1)), 1);
    // Now 5 is the highest positive tag, so the next image gets 6.
    mgr.setImage(5, vec2(0), vec2(1));
    EXPECT_EQ(mgr.addImage(vec2(0.1f, 0.2f), vec2(0.3f, 0.4f), vec2(2, 10)), 6);
    // The upper corner is multiplied by the third argument: 0.3 * 2 = 0.6 and 0.4 * 10 = 4. Values
    // above 1 are kept.
    EXPECT_EQ(mgr.getImage(6)->upper_pt, vec2(0.6f, 4.0f));

    const meshUVImage* sprite = mgr.getImage(-4);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->lower_pt, vec2(0.0f, 0.0f));
    // Pixel sizes are divided by size - 1: 10 / (11 - 1) = 1, so this sprite fills the whole
    // atlas.
    EXPECT_EQ(sprite->upper_pt, vec2(1.0f, 1.0f));
    // The entry stays in the table and just its flag changes, so keys that use the tag still find
    // it.
    mgr.invalidateImage(-4);
    EXPECT_FALSE(mgr.getImage(-4)->valid);
}

TEST(UVMotorManager, BakeMapsTheRegionOntoTheKeyedImage)
{
    quadRegion quad;
    meshUVMotorManager mgr;
    mgr.setImage(2, vec2(0.5f, 0.5f), vec2(1.0f, 1.0f));
    mgr.addAtlasImage(3, vec2(0, 0), vec2(10, 10), 21, 21);
    meshUVSwapMotor* motor = mgr.addMotorForRegion(quad.region.get());
    motor->setImageKey(0, 2);
    motor->setImageKey(2, -3);
    motor->setImageKey(3, 2);

    bake(mgr, 1);
    meshRenderRegion& r = *quad.region;
    EXPECT_TRUE(r.getUseUvWarp());
    EXPECT_EQ(r.getUvLevel(), 0);
    // The centre of the region's own box, (0, 0) to (0.5, 0.25).
    EXPECT_EQ(r.getUvWarpLocalOffset(), vec2(0.25f, 0.125f));
    // The image's centre is (0.75, 0.75) with v counted upwards, which is 0.25 downwards.
    EXPECT_EQ(r.getUvWarpGlobalOffset(), vec2(0.75f, 0.25f));
    // Image size over box size: 0.5 / 0.5 = 1 and 0.5 / 0.25 = 2.
    EXPECT_EQ(r.getUvWarpScale(), vec2(1.0f, 2.0f));
    // The step set the parameters; this call applies (uv - local) * scale + global to the array.
    // The corner (0, 0) becomes -0.25 + 0.75 = 0.5 and -0.125 * 2 + 0.25 = 0.
    r.runUvWarp();
    // The region's UV box lands on the image rectangle (v counted downwards).
    EXPECT_EQ(vec2(quad.uvs[0], quad.uvs[1]), vec2(0.5f, 0.0f));
    EXPECT_EQ(vec2(quad.uvs[4], quad.uvs[5]), vec2(1.0f, 0.5f));

    mgr.runStep(); // frame 1 holds tag 2
    mgr.runStep(); // frame 2: the atlas sprite
    EXPECT_EQ(motor->getCurrentImage(), -3);
    // Level 1 selects the sprite atlas and 0 the character texture, so the level has to be set
    // again when a key returns to a positive tag.
    EXPECT_EQ(r.getUvLevel(), 1);
    EXPECT_EQ(r.getUvWarpGlobalOffset(), mgr.getImage(-3)->warpCentre);
    mgr.runStep(); // frame 3: back to the character texture
    EXPECT_EQ(r.getUvLevel(), 0);
    // One step in the bake and three here, 1/24 apiece.
    EXPECT_FLOAT_EQ(mgr.getTime(), 4.0f / 24.0f);
    EXPECT_EQ(motor->getImageKeyFrames(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(motor->getImageAtFrame(mgr, 2), mgr.getImage(-3));
}

TEST(UVMotorManager, TagsWithoutAnImageLeaveTheRegionAlone)
{
    // value of the image curve -> tag it selects; no image is stored under 0.
    const std::vector<std::pair<float, int>> cases{{2.9f, 2}, {-0.5f, 0}, {0.0f, 0}};
    // The curve value is cut towards zero: 2.9 selects 2 and -0.5 selects 0, where rounding down
    // would give -1, an atlas tag.
    for (const auto& [value, tag] : cases) {
        quadRegion quad;
        meshUVMotorManager mgr;
        mgr.setImage(2, vec2(0.5f), vec2(1.0f));
        meshUVSwapMotor* motor = mgr.addMotorForRegion(quad.region.get());
        // Has to precede the replacement, since the cast is right for the original curve alone.
        // The replacement is a float curve because the fixed one holds whole numbers.
        static_cast<fixedValueInterpolator*>(motor->getInterpolator("image"))->values.clear();
        motor->setInterpolator("image", new bezierPathSplineInterpolator(0.0f, value));
        bake(mgr, 1);
        EXPECT_EQ(motor->getCurrentImage(), tag) << value;
        // Without an image under the tag the warp stays off and the region keeps its own UVs.
        EXPECT_EQ(quad.region->getUseUvWarp(), tag == 2) << value;
    }
}

TEST(UVMotorManager, FlatUvBoxGetsNoNaN)
{
    // Every point on one vertical line: no width to stretch.
    quadRegion quad({0.25f, 0, 0.25f, 0.5f, 0.25f, 1, 0.25f, 0.2f});
    meshUVMotorManager mgr;
    mgr.setImage(1, vec2(0.0f), vec2(0.5f, 1.0f));
    mgr.addMotorForRegion(quad.region.get())->setImageKey(0, 1);
    bake(mgr, 1);
    quad.region->runUvWarp();
    for (float uv : quad.uvs)
        EXPECT_TRUE(std::isfinite(uv));
    // The image's centre is (0 + 0.5) / 2 = 0.25. The points sit on the box centre, so their
    // distance from it is 0 and any finite scale leaves them there.
    EXPECT_FLOAT_EQ(quad.uvs[0], 0.25f) << "the flat axis lands on the image's centre line";
}

TEST(UVMotorManagerJson, RoundTripKeepsImagesCurvesAndUnknownMotors)
{
    quadRegion quad;
    meshUVMotorManager mgr;
    mgr.setName("walk");
    mgr.setImage(2, vec2(0.125f, 0.25f), vec2(0.5f, 0.75f));
    mgr.addAtlasImage(1, vec2(1, 2), vec2(5, 8), 17, 33);
    meshUVSwapMotor* motor = mgr.addMotorForRegion(quad.region.get());
    motor->setImageKey(4, 2);
    motor->setImageKey(9, -1);

    // A motor kind this version does not know survives a load and a save.
    const std::string foreign = R"({"name":"odd","type":"meshUVFancyMotor","speed":3})";
    std::string text = scenetest::sectionText(mgr);
    const std::string marker = R"("motors":{)";
    // Inserted as the first member, with a comma before the motor already there.
    text.insert(text.find(marker) + marker.size(), R"("odd":)" + foreign + ",");

    rapidjson::Document doc;
    scenetest::parseSection(text, doc);
    meshUVMotorManager back;
    // Capturing must begin before the read, which reports the unknown type.
    tvk::test::captureReports();
    back.dataReadBack(doc, doc);
    EXPECT_NE(tvk::test::takeReports().find("meshUVFancyMotor"), std::string::npos);

    ASSERT_EQ(back.getMotors().size(), 1u);
    meshUVSwapMotor* read = back.getMotors()[0];
    EXPECT_EQ(read->getName(), "mesh_uv_1");
    EXPECT_EQ(read->getRegionId(), 7);
    EXPECT_EQ(read->getRegion(), nullptr) << "the canvas links regions";
    EXPECT_EQ(read->getImageKeyFrames(), (std::vector<int>{4, 9}));
    // The curve's tag is restored along with its keys, not just the key frames.
    EXPECT_EQ(read->getInterpolator("image")->tag, meshUVSwapMotor::imageCurveTag);
    ASSERT_EQ(back.getImages().size(), 2u);
    EXPECT_EQ(back.getImage(2)->upper_pt, vec2(0.5f, 0.75f));
    EXPECT_EQ(back.getImage(-1)->lower_pt, mgr.getImage(-1)->lower_pt);
    // Names that came from the file count as taken.
    EXPECT_EQ(back.makeUniqueName(), "mesh_uv_2");

    rapidjson::Document again;
    scenetest::parseSection(scenetest::sectionText(back), again);
    ASSERT_TRUE(again["motors"].HasMember("odd"));
    rapidjson::Document expected;
    expected.Parse(foreign.c_str());
    // RapidJSON compares objects by member name, so the order of members does not matter here.
    EXPECT_TRUE(again["motors"]["odd"] == expected) << "kept unchanged";
}

TEST(UVMotorManagerJson, ImagesAreStoredUnderTheirTagId)
{
    // The member name "1" and the tag_id 5 disagree on purpose; the read goes by tag_id.
    const std::string text = R"({"name":"c","type":"meshUVMotorManager","images":{"1":{"tag_id":5,)"
                             R"("lower_pt":[0,0],"upper_pt":[1,1]}}})";
    rapidjson::Document doc;
    scenetest::parseSection(text, doc);
    meshUVMotorManager mgr;
    mgr.setImage(9, vec2(0), vec2(1));
    mgr.dataReadBack(doc, doc);
    EXPECT_FALSE(mgr.hasImage(1));
    EXPECT_FALSE(mgr.hasImage(9)) << "the table is replaced";
    ASSERT_TRUE(mgr.hasImage(5));
    // The text has no size member, and the value equals the upper corner minus the lower one.
    EXPECT_EQ(mgr.getImage(5)->size, vec2(1, 1));
}

TEST(OpacityMotorManager, NamesAndRegionRules)
{
    quadRegion quad;
    meshOpacityMotorManager mgr;
    // A null region is answered with null and creates no motor, so the first name is still
    // mesh_opacity_1.
    EXPECT_EQ(mgr.addMotorForRegion(nullptr), nullptr);
    meshOpacityMotor* first = mgr.addMotorForRegion(quad.region.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "mesh_opacity_1");
    EXPECT_EQ(mgr.addMotorForRegion(quad.region.get()), nullptr);
    auto* other = new meshOpacityMotor();
    other->setName("mesh_opacity_2");
    mgr.addMotor(other);
    EXPECT_EQ(mgr.makeUniqueName(), "mesh_opacity_3");
    EXPECT_EQ(mgr.getMotorForRegion(quad.region.get()), first);
    EXPECT_EQ(mgr.findMotorByName("mesh_opacity_2"), other);
}

TEST(OpacityMotorManager, BakeHandsUnclampedValuesToTheRegion)
{
    quadRegion quad;
    meshOpacityMotorManager mgr;
    meshOpacityMotor* motor = mgr.addMotorForRegion(quad.region.get());
    // A value other than the default, so that the check below proves the bake wrote to the region.
    quad.region->setOpacity(3.0f);
    bake(mgr, 1);
    EXPECT_FLOAT_EQ(quad.region->getOpacity(), 100.0f) << "an unedited motor is opaque and untinted";
    EXPECT_FLOAT_EQ(quad.region->getBlue(), 100.0f);

    auto* opacity = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("opacity"));
    opacity->setKey(0.0f, 150.0f);
    // Called after setKey so that the curve evaluated by the bake includes the changed key.
    opacity->rebuildCurve();
    auto* red = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("red"));
    red->setKey(0.0f, -20.0f);
    red->rebuildCurve();
    bake(mgr, 1);
    // Values run on a scale where 100 is full, but 150 and -20 reach the region as keyed; a reader
    // of these values has to limit them itself.
    EXPECT_FLOAT_EQ(quad.region->getOpacity(), 150.0f);
    EXPECT_FLOAT_EQ(quad.region->getRed(), -20.0f);

    // A motor whose region is not linked yet changes nothing.
    meshOpacityMotor unlinked;
    // There is nothing to compare: the test passes if the call returns without touching a null
    // region.
    unlinked.apply(mgr);
}

TEST(OpacityMotorManagerJson, EveryEntryBecomesAnOpacityMotor)
{
    quadRegion quad;
    meshOpacityMotorManager mgr;
    mgr.setName("run");
    meshOpacityMotor* motor = mgr.addMotorForRegion(quad.region.get());
    auto* green = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("green"));
    green->setKey(10.0f, 40.0f);
    green->rebuildCurve();

    std::string text = scenetest::sectionText(mgr);
    // The closing quote is part of the marker. Without it the search would stop at
    // "meshOpacityMotorManager" in the section's own type.
    const std::string marker = R"("type":"meshOpacityMotor")";
    text.replace(text.find(marker), marker.size(), R"("type":"anything")");
    rapidjson::Document doc;
    scenetest::parseSection(text, doc);
    meshOpacityMotorManager back;
    back.dataReadBack(doc, doc);
    // The type text is ignored here, whereas the UV manager sets entries of unknown type aside.
    ASSERT_EQ(back.getMotors().size(), 1u);
    meshOpacityMotor* read = back.getMotors()[0];
    EXPECT_EQ(read->getName(), "mesh_opacity_1");
    EXPECT_EQ(read->getRegionId(), 7);
    EXPECT_FLOAT_EQ(read->getInterpolator("green")->valueAtStep(10.0f), 40.0f);
    // An unkeyed curve keeps its default of 100 through the save, next to the edited green one.
    EXPECT_FLOAT_EQ(read->getInterpolator("blue")->valueAtStep(10.0f), 100.0f);
}
