/*
 * Puts the program-wide parameters, map, ball and counters back to a known start before each table
 * test, so that none sees what an earlier one left.
 */
#pragma once

#include "frame/ini_params.h"
#include "frame/pin_game.h"
#include "physics/eng_utils.h"
#include "table/pin_ball.h"
#include "table/pin_map.h"
#include "table/pin_map_objects.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// A world of its own with the built table and, created after it as in the game, the ball at its start.
class TableTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PhysicsParams = TPhysicsParams{};
        SystemParams = TSystemParams{};
        TestWorld = std::make_unique<b2World>(Vector(0, -18.8f));
        CreateMap(Map, TestWorld.get());
        CreateBall(Ball, TestWorld.get(), BuiltInTable().BallStart);
        Scores = 0;
        GateOpenings = 0;
    }
    void TearDown() override
    {
        // The map and the ball go before the world: Box2D frees its bodies with the world, so
        // pointers kept past that would dangle.
        FreeMap(Map);
        Ball = TBall{};
        TestWorld.reset();
        Scores = 0;
        GateOpenings = 0;
    }

    template <class TKind> static TKind &Object(int32_t index)
    {
        // A bad index throws in at(); an object of another kind casts to null.
        auto *object = dynamic_cast<TKind *>(Map.Objects.at(index).get());
        if (object == nullptr)
            throw std::logic_error("unexpected object kind");
        return *object;
    }

    std::unique_ptr<b2World> TestWorld;
};
