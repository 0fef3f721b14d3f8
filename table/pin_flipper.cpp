/*
 * Builds each flipper as a bat hinged to a static pivot by a motorised joint, and steers it
 * through the motor's speed alone. CreateFlipper has to fill a flipper before its bit in
 * FlipperMask is set, since DriveFlippers uses the joint unchecked. DriveFlippers works from the
 * present angle, so it must be called repeatedly while the bats move.
 */
#include "table/pin_flipper.h"

#include "engine/eng_gl.h"
#include "physics/eng_box2d.h"
#include "physics/eng_utils.h"
#include "presentation/eng_draw.h"
#include "table/pin_params.h"
#include "table/pin_play_state.h"

#include <box2d/box2d.h>

TFlipper Flippers[2];
uint8_t FlipperMask = 0;

// The bat's body keeps a pointer to flipper.Tag, so the flipper must stay at its address as long
// as the body lives.
void CreateFlipper(TFlipper &flipper, b2World *world, const b2Vec2 &pivot)
{
    flipper.PivotBody = CreateStaticBody(world, pivot, 0);
    flipper.PivotShape = CreateCircleShape(flipper.PivotBody, TShapeDef{}, 0.1f, b2Vec2(0, 0));
    SetMassFromShapes(flipper.PivotBody);
    SetBullet(flipper.PivotBody, true);

    flipper.BatBody = CreateDynamicBody(world, pivot, 0, 0, 0, false);
    TShapeDef bat;
    bat.density = 1;
    bat.restitution = static_cast<float>(PhysicsParams.flipper.restitution);
    // The box reaches from 2.25 above the pivot to 6.75 below it (-2.25 plus and minus 4.5).
    flipper.BatShape =
        CreateBoxShape(flipper.BatBody, bat, kBatHalfWidth, kBatHalfLength, Vector(0, -kBatCentreDrop), 0);
    SetMassFromShapes(flipper.BatBody);
    SetBullet(flipper.BatBody, true);

    flipper.Tag = TBodyTag{KindFlipper, 0, 0};
    SetBodyTag(flipper.BatBody, &flipper.Tag);

    b2RevoluteJointDef jd;
    // Both bodies are still unrotated here, which makes the hanging position the joint's angle 0.
    jd.Initialize(flipper.PivotBody, flipper.BatBody, flipper.PivotBody->GetWorldCenter());
    jd.enableLimit = true;
    jd.lowerAngle = -DegToRad(kFlipperLimitDegrees);
    jd.upperAngle = DegToRad(kFlipperLimitDegrees);
    jd.enableMotor = true;
    // With zero speed the strong motor acts as a brake until DriveFlippers sets another.
    jd.motorSpeed = 0;
    jd.maxMotorTorque = 100000;
    // The bat's box covers the pivot's circle, so the two must not collide.
    jd.collideConnected = false;
    flipper.Joint = static_cast<b2RevoluteJoint *>(world->CreateJoint(&jd));
}

void DrawFlipper(const TFlipper &flipper)
{
    glColor3f(1, 0, 0);
    DrawCircleShape(flipper.PivotShape, flipper.PivotBody->GetTransform());
    DrawPolygonShape(flipper.BatShape, flipper.BatBody->GetTransform());
}

void DriveFlippers()
{
    const float k = static_cast<float>(PhysicsParams.flipper.motor_speed_koef);
    // A tilted table's flippers are dead: they fall back to rest whatever is held.
    const bool leftPressed = LeftPressed && !Tilted;
    const bool rightPressed = RightPressed && !Tilted;
    for (int i = 0; i < 2; ++i)
    {
        if ((FlipperMask & (1u << i)) == 0)
            continue;
        b2RevoluteJoint *joint = Flippers[i].Joint;
        const float angle = joint->GetJointAngle();
        // Speed is the remaining angle times k, so the bat slows as it nears its limit: 2 radians
        // away with k = 10 gives 20, half a radian gives 5. With both keys held no branch runs,
        // and the motor keeps its last speed.
        if (leftPressed && !rightPressed)
        {
            if (angle > joint->GetLowerLimit())
                joint->SetMotorSpeed((joint->GetLowerLimit() - angle) * k);
        }
        else if (rightPressed && !leftPressed)
        {
            if (angle < joint->GetUpperLimit())
                joint->SetMotorSpeed((joint->GetUpperLimit() - angle) * k);
        }
        else if (!leftPressed && !rightPressed)
            joint->SetMotorSpeed(-angle * k);
    }
}
