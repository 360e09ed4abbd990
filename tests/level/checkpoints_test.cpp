// Checkpoints, gift pickups and route arrows: what passing them shows, hides, removes and pays.
#include "tests/level/level_fixture.h"

#include "core/keys.h"
#include "level/route_arrows.h"
#include "platform/physics/collider.h"

#include <functional>

namespace furrow::testing {
namespace {

// Shared pieces for the route tests. The route objects are held through Ref, which turns empty
// once its object is destroyed, so a test can ask whether a piece has gone without touching a dead
// pointer.
class RouteTest : public ManagerTest {
protected:
    // An object of that tag for the pieces to meet, well away from everything.
    Collider& visitor(const std::string& tag) {
        GameObject* o = make("Visitor " + tag);
        o->set_tag(tag);
        o->set_position({1000, 0, 0});
        return *o->add_component<SphereCollider>();
    }
    // A route piece with the spot its effect appears at as first child.
    GameObject* piece(const std::string& name, Vec3 at) {
        // The spot is raised by 2 and turned by 90 degrees so that an effect placed at the piece
        // itself, or facing its way, can be told from one placed at the spot.
        GameObject* o = make(name);
        o->set_position(at);
        GameObject* spot = make("Spot", o);
        spot->set_local_position({0, 2, 0});
        spot->set_local_euler_angles({0, 90, 0});
        return o;
    }
    // Effect copies land at the scene root; the template waits under a hidden root.
    GameObject* effect() {
        GameObject* templates = thing("Templates", false);
        GameObject* e = make("Sparkle", templates);
        e->set_tag("Effect");
        return e;
    }
    // Lists the copies and not the template, which has the same tag but is inactive under its
    // hidden root. The size checks rely on that.
    std::vector<GameObject*> effects() const { return engine.find_with_tag("Effect"); }
    CheckpointsNC* checkpoint_at(Vec3 at) {
        auto* c = piece("Checkpoint", at)->add_component<CheckpointsNC>();
        c->partcals = sparkle;
        return c;
    }

    GameObject* sparkle = effect();
    Ref<GameObject> arrows{thing("Arrows")};
    Ref<GameObject> checkpoints{thing("Checkpoints", false)};
    Ref<GameObject> reverse{thing("Reverse")};
};

// Each checkpoint adds 10 to the count, so four give 40, and completion adds the bonus of 150 for
// 190. The store starts without a balance, so the credit and the shown total agree here.
TEST_F(RouteTest, FourCheckpointsThenCompletionPays190AndShows40And190) {
    LevelRig rig = build_rig(2);
    GameManagertracOld* manager = story(rig);
    Text* coins = make_with<Text>("Coins");
    Text* earned = make_with<Text>("Earned");
    Text* total = make_with<Text>("Total");
    std::vector<Ref<GameObject>> passed;
    for (int i = 0; i < 4; ++i) {
        // Centres fall at z = 5, 10, 15 and 20, and with boxes 1 deep the car leaves one before it
        // meets the next.
        CheckpointsNC* c = checkpoint_at({0, 0, 5.0f + 5.0f * float(i)});
        auto* box = c->game_object().add_component<BoxCollider>();
        box->is_trigger = true;
        box->size = {4, 4, 1};
        // All four share the same texts, so it does not matter which of them is the registered one
        // when the payout writes its figures.
        c->Coins = coins;
        c->earncoin = earned;
        c->totalcoin = total;
        passed.emplace_back(&c->game_object());
    }
    // The vehicle drives through all four.
    GameObject* car = make("Car");
    car->set_tag("Player");
    car->add_component<SphereCollider>();
    auto* body = car->add_component<Rigidbody>();
    body->use_gravity = false;
    // Lets the checkpoints start, and so register, before the car begins to move.
    frames(1);
    body->set_velocity({0, 0, 10});
    // 2.5 s at 10 units a second takes the car to about z = 25, beyond the last box, which ends at
    // 20.5. The assert below stops the test if the car never got that far, since the counts would
    // then mean nothing.
    game_seconds(2.5);
    ASSERT_GT(car->position().z, 21.0f);

    EXPECT_EQ(CheckpointsNC::count.get(), 40);
    EXPECT_EQ(coins->text, "40");
    for (const auto& c : passed)
        EXPECT_FALSE(c->active_self());
    // An assert rather than an expect, because the next line indexes the list.
    ASSERT_EQ(effects().size(), 4u);
    EXPECT_LT((effects()[0]->position() - passed[0]->child(0)->position()).length(), 1e-4f);

    manager->Completed();
    // Completion pays after a delay, so the balance is read only once these five seconds have run.
    game_seconds(5);
    EXPECT_EQ(store().get(keys::total_balance), 190);
    EXPECT_EQ(earned->text, "40");
    EXPECT_EQ(total->text, "190");
}

// The credit is the balance plus count plus 150, while the shown total leaves the old balance out.
// With a count of 20 and a balance of 5, the store ends at 5 + 20 + 150 = 175 and the text reads
// 170. Both sums stop at 2147483647.
TEST_F(RouteTest, PayoutCreditsPointsPlusBonusAndKeepsTheCount) {
    struct Case {
        int count;
        int balance_before;
        int balance_after;
        int shown_total;
    };
    // A full balance stays full and a count at its largest shows as it is, never wrapped.
    for (Case c :
         {Case{0, 0, 150, 150}, Case{20, 5, 175, 170}, Case{0, 2147483647, 2147483647, 150},
          Case{2147483647, 0, 2147483647, 2147483647}}) {
        SCOPED_TRACE(c.count);
        store().set(keys::total_balance, c.balance_before);
        // A new checkpoint for each case takes over the registration on the next frame, so the
        // payout writes to this case's texts and not to those of the case before.
        CheckpointsNC* checkpoint = checkpoint_at({});
        Text* earned = make_with<Text>("Earned");
        Text* total = make_with<Text>("Total");
        checkpoint->earncoin = earned;
        checkpoint->totalcoin = total;
        frames(1); // registers
        // Set after the frame in which the checkpoint starts, so start-up has no chance to change
        // the number under test.
        CheckpointsNC::count = c.count;
        CheckpointsNC::pay_registered(engine);
        EXPECT_EQ(store().get(keys::total_balance), c.balance_after);
        EXPECT_EQ(earned->text, std::to_string(c.count));
        EXPECT_EQ(total->text, std::to_string(c.shown_total));
        EXPECT_EQ(CheckpointsNC::count.get(), c.count);
    }
}

TEST_F(RouteTest, PayoutWithNoRegisteredCheckpointLogsAndCreditsNothing) {
    LevelRig rig = build_rig(2);
    GameManagertracOld* manager = story(rig);
    frames(1);
    manager->Completed();
    game_seconds(5);
    // The missing checkpoint stops the payment but not the end of the level: the panel still
    // opens. The balance key is not even created, which is why the test asks has() and not for a
    // value of 0.
    EXPECT_TRUE(active(rig.Panel[2]));
    EXPECT_TRUE(log.contains("Level complete: no CheckpointsNC has registered"));
    EXPECT_FALSE(store().has(keys::total_balance));
}

// The checkpoint that registered went with its scene: its texts are gone, the credit is not.
TEST_F(RouteTest, PayoutAfterTheRegisteredCheckpointWentCreditsOnly) {
    CheckpointsNC* checkpoint = checkpoint_at({});
    Ref<Text> total = make_with<Text>("Total");
    checkpoint->totalcoin = total;
    frames(1);
    // Destruction takes effect during the next frame, hence the frame before instance is read.
    engine.destroy(&checkpoint->game_object());
    engine.destroy(&total->game_object());
    frames(1);
    // The reference is empty, yet the payout below still credits 30 + 150 = 180. Having once
    // registered is thus remembered apart from the reference, which tells this case from the one
    // where no checkpoint ever started.
    ASSERT_FALSE(CheckpointsNC::instance.get());
    CheckpointsNC::count = 30;
    CheckpointsNC::pay_registered(engine);
    EXPECT_EQ(store().get(keys::total_balance), 180);
}

TEST_F(RouteTest, TheLastCheckpointToStartIsTheOneRegistered) {
    CheckpointsNC* first = checkpoint_at({});
    frames(1);
    CheckpointsNC* later = checkpoint_at({0, 0, 5});
    // Hidden before its first frame, so it does not start and the earlier checkpoint stays
    // registered. Creation alone does not register one.
    later->game_object().set_active(false);
    frames(1);
    EXPECT_EQ(CheckpointsNC::instance.get().get(), first);
    later->game_object().set_active(true); // a group shown by an arrow starts then
    frames(1);
    EXPECT_EQ(CheckpointsNC::instance.get().get(), later);
}

TEST_F(RouteTest, ArrowsSwapTheArrowsForTheCheckpointsAndGo) {
    struct Case {
        const char* kind;
        std::function<void(GameObject&)> wire;
        bool effect_and_reverse; // only arrowchange leaves an effect and hides the reverse marker
    };
    // The three components do the same swap but name their fields differently, so each row brings
    // a function that wires its own kind.
    const Case cases[] = {
        {"arrow",
         [&](GameObject& o) {
             auto* a = o.add_component<arrow>();
             a->arrows = arrows;
             a->chackpoints = checkpoints;
         },
         false},
        {"arrowchange",
         [&](GameObject& o) {
             auto* a = o.add_component<arrowchange>();
             a->arrow = arrows;
             a->chackpoints = checkpoints;
             a->partcals = sparkle;
             a->reverse = reverse;
         },
         true},
        {"ArrowP",
         [&](GameObject& o) {
             auto* a = o.add_component<ArrowP>();
             a->Arrow = arrows;
             a->chackpoitnt = checkpoints;
         },
         false},
    };
    Collider& player = visitor("Player");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The cases share these three objects and each case leaves them swapped, so they go back
        // to their starting state first.
        arrows->set_active(true);
        checkpoints->set_active(false);
        reverse->set_active(true);
        Ref<GameObject> trigger = piece(c.kind, {3, 0, 7});
        c.wire(*trigger);
        frames(1);
        // Effects from earlier cases stay in the scene, so the check compares against this count
        // and takes the newest copy from the back of the list.
        const std::size_t effects_before = effects().size();

        // The component wired last is the last in the list, which lets one call serve all three
        // kinds.
        trigger->components().back()->OnTriggerEnter(player);
        // Destruction is only marked at this point. The trigger and its child stay readable until
        // the next frame, which the spot comparison below depends on.
        EXPECT_TRUE(trigger->is_destroying());
        EXPECT_FALSE(arrows->active_self());
        EXPECT_TRUE(checkpoints->active_self());
        EXPECT_EQ(reverse->active_self(), !c.effect_and_reverse);
        const GameObject& spot = *trigger->child(0);
        ASSERT_EQ(effects().size(), effects_before + (c.effect_and_reverse ? 1 : 0));
        if (c.effect_and_reverse) {
            EXPECT_LT((effects().back()->position() - spot.position()).length(), 1e-4f);
            EXPECT_LT((effects().back()->forward() - spot.forward()).length(), 1e-4f);
        }
        frames(1);
        EXPECT_FALSE(trigger);
    }
}

TEST_F(RouteTest, GiftLeavesAnEffectShowsTheNextGiftAndItsSoundAndGoes) {
    GameObject* gift_object = piece("Gift", {4, 1, 9});
    auto* gift = gift_object->add_component<CheckpointsN1>();
    gift->animatedObject = sparkle;
    gift->NextGigt = thing("NextGift", false);
    gift->Sounds = thing("Sound", false);
    // Kept as a Ref because the raw pointers to the gift are no use once the frame after the
    // pickup has removed it.
    Ref<GameObject> taken = gift_object;
    frames(1);
    gift->OnTriggerEnter(visitor("Player"));
    EXPECT_TRUE(gift->NextGigt->active_self());
    EXPECT_TRUE(gift->Sounds->active_self());
    ASSERT_EQ(effects().size(), 1u);
    // The gift's effect appears at the gift's own position, not at the spot 2 above it as with a
    // checkpoint.
    EXPECT_LT((effects()[0]->position() - Vec3{4, 1, 9}).length(), 1e-4f);
    frames(1);
    EXPECT_FALSE(taken);
}

TEST_F(RouteTest, OtherTagsChangeNothing) {
    CheckpointsNC* checkpoint = checkpoint_at({});
    checkpoint->Coins = make_with<Text>("Coins");
    auto* gift = piece("Gift", {})->add_component<CheckpointsN1>();
    gift->animatedObject = sparkle;
    gift->NextGigt = checkpoints;
    auto* plain = piece("Arrow", {})->add_component<arrow>();
    plain->arrows = arrows;
    plain->chackpoints = checkpoints;
    auto* change = piece("ArrowChange", {})->add_component<arrowchange>();
    change->arrow = arrows;
    change->chackpoints = checkpoints;
    change->partcals = sparkle;
    change->reverse = reverse;
    auto* last = piece("ArrowP", {})->add_component<ArrowP>();
    last->Arrow = arrows;
    last->chackpoitnt = checkpoints;
    const std::vector<Component*> pieces = {checkpoint, gift, plain, change, last};
    frames(1);

    // "player" and "Player " differ from the real tag by case and by a trailing space, so a loose
    // comparison would show up here.
    for (const char* tag : {"player", "Finish", "Untagged", "Player "}) {
        Collider& other = visitor(tag);
        for (Component* p : pieces)
            p->OnTriggerEnter(other);
    }
    // Gives a removal begun by one of the calls a frame to take effect before the pieces are
    // checked.
    frames(1);
    for (Component* p : pieces) {
        EXPECT_TRUE(p->game_object().active_self()) << p->class_name();
        EXPECT_FALSE(p->game_object().is_destroying()) << p->class_name();
    }
    EXPECT_EQ(CheckpointsNC::count.get(), 0);
    EXPECT_EQ(checkpoint->Coins->text, "");
    EXPECT_TRUE(arrows->active_self());
    EXPECT_FALSE(checkpoints->active_self());
    EXPECT_TRUE(reverse->active_self());
    EXPECT_TRUE(effects().empty());
}

} // namespace
} // namespace furrow::testing
