// Contact callbacks: begin, stay and end at exact steps, who reports and who does not.
#include <map>

#include "PhysicsTestSupport.h"

namespace physics_test {

using TriggerContacts = PhysicsTest;

// The mover starts at x = -3.1 and moves 0.25 before each frame; the unit boxes overlap
// while |x| <= 1, that is on frames 9 (x = -0.85) to 16 (x = 0.9).
TEST_F(TriggerContacts, KinematicTriggerThroughStaticBoxBeginsStaysAndEndsOnExactSteps) {
    BoxCollider* wall = Box("Wall", Vec3(0.0f));
    BoxCollider* mover = KinematicTrigger("Mover", Vec3(-3.1f, 0, 0));
    ContactLog* moverLog = Log(mover);
    ContactLog* wallLog = Log(wall);
    for (int i = 0; i < 20; ++i) {
        mover->transform().Translate(Vec3(0.25f, 0, 0), engine::Space::World);
        h.Step();
    }
    for (ContactLog* log : {moverLog, wallLog}) {
        EXPECT_EQ(log->Frames("begin"), std::vector<uint64_t>{9});
        EXPECT_EQ(log->Frames("stay"), Range(9, 16));
        EXPECT_EQ(log->Frames("end"), std::vector<uint64_t>{17});
    }
    EXPECT_EQ(moverLog->At(9), "begin:Wall stay:Wall");
    EXPECT_EQ(wallLog->At(17), "end:Mover");
    EXPECT_EQ(world().overlapCount(), 0u);
}

// Who reports: every pairing of static or kinematic-body colliders, solid or trigger. A pair
// reports (to both sides, from the first step) exactly when one of the two is a trigger and
// one of the two belongs to a rigid body; one side is also moved by its transform every frame.
TEST_F(TriggerContacts, TheTriggerBodySolidMatrixDecidesWhoReports) {
    struct Kind {
        const char* name;
        bool trigger, body;
    };
    const Kind kinds[] = {{"StaticSolid", false, false},
                          {"StaticTrigger", true, false},
                          {"BodySolid", false, true},
                          {"BodyTrigger", true, true}};
    for (const Kind& ka : kinds)
        for (const Kind& kb : kinds) {
            SCOPED_TRACE(std::string(ka.name) + " with " + kb.name);
            support::Harness local(MakeOptions());
            auto make = [&](const Kind& k, const std::string& name, Vec3 pos) {
                SceneObject* o = local.scene().CreateObject(name);
                o->transform().SetPosition(pos);
                auto* c = o->AddComponent<BoxCollider>();
                c->SetIsTrigger(k.trigger);
                if (k.body) o->AddComponent<Rigidbody>()->SetIsKinematic(true);
                return o->AddComponent<ContactLog>();
            };
            ContactLog* la = make(ka, "A", Vec3(0.0f));
            ContactLog* lb = make(kb, "B", Vec3(0.3f, 0, 0));
            const bool reports = (ka.trigger || kb.trigger) && (ka.body || kb.body);
            for (int i = 0; i < 3; ++i) {
                lb->transform().Translate(Vec3(0.01f, 0, 0), engine::Space::World);
                local.Step();
            }
            EXPECT_EQ(la->At(1), reports ? "begin:B stay:B" : "");
            EXPECT_EQ(lb->At(1), reports ? "begin:A stay:A" : "");
            EXPECT_EQ(la->At(3), reports ? "stay:B" : "");
            EXPECT_EQ(la->Count("end") + lb->Count("end"), 0u);
        }
}

TEST_F(TriggerContacts, RigidBodyOnTheStaticSideAlsoReports) {
    // The trigger has no body; the solid box it touches has one.
    BoxCollider* finish = Box("Finish", Vec3(0.0f), Vec3(4.0f, 0.2f, 1.0f), true);
    BoxCollider* car = Box("Car", Vec3(0, 0.7f, 0));
    car->sceneObject().AddComponent<Rigidbody>()->SetIsKinematic(true);
    ContactLog* log = Log(finish);
    h.Step();
    EXPECT_TRUE(log->entries.empty());
    car->transform().SetPosition(Vec3(0, 0.3f, 0));
    h.Step();
    EXPECT_EQ(log->At(2), "begin:Car stay:Car");
    car->transform().SetPosition(Vec3(0, -1.0f, 0));
    h.Step();
    EXPECT_EQ(log->At(3), "end:Car");
}

TEST_F(TriggerContacts, RotatedBoxIsDetectedByItsTrueShape) {
    // A unit box turned 45 degrees about z: its bounding box reaches 0.707 from the centre,
    // its corner region near (0.6, 0.6) is empty.
    SceneObject* obstacle = h.scene().CreateObject("Obstacle");
    obstacle->transform().SetLocalEulerAngles(Vec3(0, 0, 45));
    obstacle->AddComponent<BoxCollider>();
    BoxCollider* probe = KinematicTrigger("Probe", Vec3(0.6f, 0.6f, 0), Vec3(0.1f));
    ContactLog* log = Log(probe);
    h.Step(3);
    EXPECT_TRUE(log->entries.empty()) << "bounding boxes overlap, the boxes do not";
    probe->transform().SetPosition(Vec3(0.3f, 0.3f, 0));
    h.Step();
    EXPECT_EQ(log->At(4), "begin:Obstacle stay:Obstacle");
}

TEST_F(TriggerContacts, TurningObstacleIsSyncedWhenItsTransformChanges) {
    // A long thin bar, horizontal at first: the probe above its centre is clear of it until
    // the bar is turned upright by setting its transform.
    BoxCollider* bar = Box("Bar", Vec3(0.0f), Vec3(3.0f, 0.1f, 1.0f));
    BoxCollider* probe = KinematicTrigger("Probe", Vec3(0, 1.0f, 0), Vec3(0.2f));
    ContactLog* log = Log(probe);
    h.Step(2);
    EXPECT_TRUE(log->entries.empty());
    bar->transform().Rotate(Vec3(0, 0, 1), 90.0f);
    h.Step();
    EXPECT_EQ(log->Frames("begin"), std::vector<uint64_t>{3});
    bar->transform().Rotate(Vec3(0, 0, 1), 90.0f);
    h.Step();
    EXPECT_EQ(log->Frames("end"), std::vector<uint64_t>{4});
}

TEST_F(TriggerContacts, ResizingAColliderWhileOverlappingEndsAndBeginsContacts) {
    BoxCollider* cell = Box("Cell", Vec3(0.0f));
    BoxCollider* vehicle = KinematicTrigger("Vehicle", Vec3(1.2f, 0, 0), Vec3(1.0f));
    ContactLog* log = Log(vehicle);
    h.Step();
    EXPECT_TRUE(log->entries.empty());
    vehicle->SetSize(Vec3(2.0f, 1.0f, 1.0f));  // now reaches x = 0.2
    h.Step();
    EXPECT_EQ(log->At(2), "begin:Cell stay:Cell");
    h.Step();
    EXPECT_EQ(log->At(3), "stay:Cell");
    vehicle->SetSize(Vec3(0.5f, 1.0f, 1.0f));  // back to x >= 0.95
    h.Step();
    EXPECT_EQ(log->At(4), "end:Cell");
    cell->SetCenter(Vec3(0.6f, 0, 0));  // the static side changes shape too
    h.Step();
    EXPECT_EQ(log->At(5), "begin:Cell stay:Cell");
}

TEST_F(TriggerContacts, SwitchingOffOrDestroyingInsideATriggerSendsNoEnd) {
    BoxCollider* zone = Box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    BoxCollider* a = KinematicTrigger("A", Vec3(0.0f));
    BoxCollider* b = KinematicTrigger("B", Vec3(0.5f, 0, 0));
    ContactLog* zoneLog = Log(zone);
    ContactLog* aLog = Log(a);
    h.Step();
    EXPECT_EQ(zoneLog->At(1), "begin:A stay:A begin:B stay:B");
    a->sceneObject().SetActive(false);
    engine::Destroy(&b->sceneObject());
    h.Step(3);
    EXPECT_EQ(zoneLog->Count("end"), 0u);
    EXPECT_EQ(aLog->Count("end"), 0u);
    EXPECT_EQ(zoneLog->Frames("stay"), std::vector<uint64_t>({1, 1, 2}))
        << "B is destroyed at the end of frame 2, so it still stays on frame 2";
    // Switched on again inside the trigger: a fresh begin.
    a->sceneObject().SetActive(true);
    h.Step();
    EXPECT_EQ(zoneLog->At(5), "begin:A stay:A");
    a->SetEnabled(false);
    h.Step();
    EXPECT_EQ(zoneLog->At(6), "");
}

TEST_F(TriggerContacts, CallbacksGoToDisabledComponentsToo) {
    BoxCollider* zone = Box("Zone", Vec3(0.0f), Vec3(2.0f), true);
    ContactLog* log = Log(zone);
    log->SetEnabled(false);
    KinematicTrigger("Car", Vec3(0.0f));
    h.Step();
    EXPECT_EQ(log->At(1), "begin:Car stay:Car");
}

TEST_F(TriggerContacts, CollidersOnChildrenBelongToTheRigidBody) {
    // A vehicle: rigid body on the root, two trigger boxes on children.
    SceneObject* car = h.scene().CreateObject("Car");
    car->AddComponent<Rigidbody>()->SetIsKinematic(true);
    BoxCollider* front = Box("Front", Vec3(0, -0.5f, 0), Vec3(0.5f), true, &car->transform());
    BoxCollider* back = Box("Back", Vec3(0, 0.5f, 0), Vec3(0.5f), true, &car->transform());
    ContactLog* carLog = car->AddComponent<ContactLog>();
    ContactLog* frontLog = Log(front);
    BoxCollider* cell = Box("Cell", Vec3(0, -3.0f, 0), Vec3(0.6f));
    ContactLog* cellLog = Log(cell);
    EXPECT_EQ(front->attachedRigidbody(), car->GetComponent<Rigidbody>());
    EXPECT_EQ(back->attachedRigidbody(), car->GetComponent<Rigidbody>());
    h.Step();
    EXPECT_TRUE(carLog->entries.empty()) << "two colliders of one body never report to each other";
    car->transform().SetPosition(Vec3(0, -2.5f, 0));  // front reaches the cell, back does not
    h.Step();
    EXPECT_EQ(frontLog->At(2), "begin:Cell stay:Cell");
    EXPECT_EQ(carLog->At(2), "begin:Cell stay:Cell") << "the body's object hears its colliders";
    EXPECT_EQ(cellLog->At(2), "begin:Front stay:Front");
    car->transform().SetPosition(Vec3(0, -3.0f, 0));  // both overlap: one pair per collider
    h.Step();
    EXPECT_EQ(cellLog->At(3), "stay:Front begin:Back stay:Back");
    car->transform().SetPosition(Vec3(0, -10.0f, 0));
    h.Step();
    EXPECT_EQ(cellLog->At(4), "end:Front end:Back") << "each collider leaving counts";
}

TEST_F(TriggerContacts, SeveralPairsInOneStepComeInCreationOrder) {
    std::vector<BoxCollider*> cells;
    for (int i = 0; i < 3; ++i) cells.push_back(Box("Cell" + std::to_string(i), Vec3(float(i) * 0.4f, 0, 0)));
    BoxCollider* mover = KinematicTrigger("Mover", Vec3(0.4f, 5.0f, 0));
    ContactLog* log = Log(mover);
    h.Step();
    mover->transform().SetPosition(Vec3(0.4f, 0, 0));
    h.Step();
    EXPECT_EQ(log->At(2), "begin:Cell0 stay:Cell0 begin:Cell1 stay:Cell1 begin:Cell2 stay:Cell2");
    mover->transform().SetPosition(Vec3(1.05f, 0, 0));  // leaves Cell0 only
    h.Step();
    EXPECT_EQ(log->At(3), "end:Cell0 stay:Cell1 stay:Cell2");
}

TEST_F(TriggerContacts, LayerMatrixDecidesForTheWallLayer) {
    engine::Layers& layers = h.engine().layers();
    const int wall = layers.NameToLayer("Wall");
    ASSERT_EQ(wall, engine::Layers::kWall);
    layers.SetCollides(wall, engine::Layers::kDefault, false);
    BoxCollider* piece = Box("Piece", Vec3(0.0f), Vec3(1.0f), true);
    piece->sceneObject().SetLayer(wall);
    BoxCollider* car = KinematicTrigger("Car", Vec3(0.3f, 0, 0));
    ContactLog* log = Log(car);
    h.Step(2);
    EXPECT_TRUE(log->entries.empty());
    layers.SetCollides(wall, engine::Layers::kDefault, true);
    car->transform().SetPosition(Vec3(0.2f, 0, 0));  // pairs are looked at again when moved
    h.Step();
    EXPECT_EQ(log->At(3), "begin:Piece stay:Piece");
    layers.SetCollides(wall, engine::Layers::kDefault, false);
    h.Step();
    EXPECT_EQ(log->At(4), "end:Piece") << "a pair whose layers stop colliding ends at once";
    EXPECT_TRUE(layers.Collides(wall, wall));
}

TEST_F(TriggerContacts, VehicleSinkingThroughAGroundFieldMeetsEachCellOfItsColumnOnce) {
    // 20 x 20 cells of 0.5 (a batch large enough to rebuild the broadphase), one of them
    // removed again before the first step.
    std::vector<BoxCollider*> cells;
    for (int i = 0; i < 400; ++i) {
        BoxCollider* c = Box("Cell" + std::to_string(i), Vec3(float(i % 20) * 0.5f, -float(i / 20) * 0.5f, 0),
                             Vec3(0.5f, 0.5f, 1.0f));
        c->sceneObject().SetTag("ground");
        cells.push_back(c);
    }
    h.scene().DestroyNow(&cells[20 * 5 + 4]->sceneObject());
    BoxCollider* car = KinematicTrigger("Car", Vec3(2.0f, 1.0f, 0), Vec3(0.3f, 0.3f, 1.0f));  // column 4 only
    ContactLog* log = Log(car);
    for (int i = 0; i < 600; ++i) {
        car->transform().Translate(Vec3(0, -0.02f, 0), engine::Space::World);
        h.Step();
    }
    std::map<std::string, int> begins, ends;
    for (auto& e : log->entries) {
        if (e.event == "begin") ++begins[e.other];
        if (e.event == "end") ++ends[e.other];
    }
    EXPECT_EQ(begins.size(), 19u);
    for (int row = 0; row < 20; ++row) {
        std::string name = "Cell" + std::to_string(row * 20 + 4);
        int expected = row == 5 ? 0 : 1;
        EXPECT_EQ(begins[name], expected) << name;
        EXPECT_EQ(ends[name], expected) << name;
    }
}

}  // namespace physics_test

namespace physics_test {

TEST_F(TriggerContacts, PairsWhoseBoxesDidNotChangeKeepTheirAnswerWithoutATest) {
    BoxCollider* car = KinematicTrigger("Car", Vec3(0, 0, 0), Vec3(3.0f, 3.0f, 1.0f));
    ContactLog* log = Log(car);
    std::vector<BoxCollider*> cells;
    for (int i = 0; i < 8; ++i)
        cells.push_back(Box("C" + std::to_string(i), Vec3(-1.4f + 0.4f * float(i), 0, 0), Vec3(0.3f)));
    h.Step();
    const uint64_t first = world().contactBoxTests();
    EXPECT_GE(first, 8u);
    for (int i = 0; i < 5; ++i) h.Step();
    EXPECT_EQ(world().contactBoxTests(), first) << "nothing moved: no pair is tested again";
    EXPECT_EQ(log->Frames("stay", "C3").size(), 6u) << "and every step still stays";

    // One cell leaves and one shrinks (still inside): those two pairs are tested again, and
    // only they.
    cells[0]->transform().SetPosition(Vec3(10, 0, 0));
    cells[5]->SetSize(Vec3(0.1f));
    h.Step();
    EXPECT_EQ(world().contactBoxTests(), first + 2);
    EXPECT_EQ(log->Frames("end", "C0"), std::vector<uint64_t>{frame()});
    EXPECT_NE(log->At(frame()).find("stay:C5"), std::string::npos) << log->At(frame());

    // A box changed between steps, by a callback or by game code, is tested at the next step.
    cells[1]->transform().SetPosition(Vec3(-20, 0, 0));
    h.Step();
    EXPECT_EQ(log->Frames("end", "C1"), std::vector<uint64_t>{frame()});
    // The trigger moving makes every pair of it a new question.
    const uint64_t before = world().contactBoxTests();
    car->transform().SetPosition(Vec3(0.05f, 0, 0));
    h.Step();
    EXPECT_GE(world().contactBoxTests(), before + 6);
}

}  // namespace physics_test
