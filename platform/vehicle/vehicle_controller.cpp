/*
 * Simulates a wheeled vehicle with Bullet's raycast vehicle. The controller registers a link with
 * the physics world, and the link builds the Bullet vehicle once the chassis body is in the world.
 * In pre_step the link has the controller turn input into throttle, brake and steering, then
 * passes these to the wheels; post_step records ground contact. LateUpdate poses the wheel models
 * from the result. Before a vehicle is built, the queries report zero or false.
 */
#include "platform/vehicle/vehicle_controller.h"

#include "platform/input/input.h"
#include "platform/physics/bullet_world.h"
#include "platform/vehicle/vehicle_settings.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

namespace furrow {

namespace detail {
namespace {

// Wheel rays see solid ground only: never triggers, never the chassis itself.
struct WheelRays : btVehicleRaycaster {
    WheelRays(WorldImpl& w, BodyState* chassis) : world(w) { filter.ignore_body = chassis; }
    // Bullet takes a null return as no contact and anything else as ground under the wheel, so the
    // result is filled in only on a hit.
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        filter.solid_only = true;
        filter.hit_triggers = false;
        QueryHit hit;
        if (!world.ray(from, to, filter, hit)) return nullptr;
        result.m_hitPointInWorld = hit.point;
        result.m_hitNormalInWorld = hit.normal.safeNormalize();
        result.m_distFraction = hit.fraction;
        ColliderState* c = hit.collider;
        // A collider without a Bullet object of its own is represented by its body.
        return c->object ? c->object.get() : c->body ? c->body->body.get() : nullptr;
    }
    WorldImpl& world;
    QueryFilter filter;
};

} // namespace

// The Bullet vehicle for one controller, made once its chassis is in the world.
class VehicleLink : public WorldExtension {
public:
    VehicleLink(VehicleController& owner, WorldImpl& world) : owner_(owner), world_(world) {}
    ~VehicleLink() override { drop(); }

    void pre_step(float dt) override {
        Rigidbody* rb = owner_.get_component<Rigidbody>();
        BodyState* chassis = rb ? world_.state_of(*rb) : nullptr;
        if (!chassis || !chassis->body->isInWorld()) {
            drop();
            return;
        }
        // The order matters: read_input needs the built vehicle for its speed, and apply uses the
        // values read_input leaves behind. A different chassis forces a rebuild.
        if (!vehicle_ || chassis != chassis_) build(*chassis);
        owner_.read_input(dt);
        apply(*rb);
    }

    void body_leaving(BodyState& b) override {
        // The Bullet vehicle and its ray filter hold plain pointers to the chassis, so they must
        // not outlive its stay in the world.
        if (&b == chassis_) drop();
    }

    void post_step() override {
        // Posing the wheel models later resets Bullet's contact flags, so keep them.
        grounded_.clear();
        if (vehicle_)
            for (int i = 0; i < vehicle_->getNumWheels(); ++i)
                grounded_.push_back(vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact);
    }

    bool grounded(int wheel) const {
        return wheel >= 0 && static_cast<std::size_t>(wheel) < grounded_.size() &&
               grounded_[static_cast<std::size_t>(wheel)];
    }

    btRaycastVehicle* vehicle() const { return vehicle_.get(); }

private:
    // Suspension, friction and wheel settings are copied into Bullet here, so changing those
    // fields later has no effect until the next build.
    void build(BodyState& chassis) {
        drop();
        chassis_ = &chassis;
        rays_ = std::make_unique<WheelRays>(world_, &chassis);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = owner_.suspension_stiffness;
        tuning.m_suspensionCompression = owner_.suspension_compression;
        tuning.m_suspensionDamping = owner_.suspension_relaxation;
        tuning.m_frictionSlip = owner_.friction_slip;
        // Bullet wants the travel in centimetres: a rest length of 0.3 becomes 30.
        tuning.m_maxSuspensionTravelCm = owner_.suspension_rest_length * 100.0f;
        vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis.body.get(), rays_.get());
        // Axis indices for right, up and forward: x, y and z.
        vehicle_->setCoordinateSystem(0, 1, 2);
        // A sleeping body would ignore the engine force, so the chassis is kept awake.
        chassis.body->setActivationState(DISABLE_DEACTIVATION);

        std::vector<Vec3> points = owner_.wheel_positions;
        // Listed positions win; otherwise the models' places are converted to the chassis's local
        // space.
        if (points.empty())
            for (const auto& model : owner_.wheel_models)
                if (GameObject* m = model.get())
                    points.push_back(owner_.game_object().inverse_transform_point(m->position()));
        const btVector3 down(0, -1, 0), axle(-1, 0, 0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Front wheels must come first in the list, since only the index tells them apart.
            const bool front = static_cast<int>(i) < owner_.front_wheels;
            btWheelInfo& wheel =
                vehicle_->addWheel(bt(points[i]), down, axle, owner_.suspension_rest_length,
                                   owner_.wheel_radius, tuning, front);
            wheel.m_rollInfluence = owner_.roll_influence;
            wheel.m_wheelsDampingRelaxation = owner_.suspension_relaxation;
            wheel.m_wheelsDampingCompression = owner_.suspension_compression;
        }
        vehicle_->resetSuspension();
        world_.world.addAction(vehicle_.get());
    }

    void apply(Rigidbody& rb) {
        const int n = vehicle_->getNumWheels();
        if (n == 0) return;
        // The engine force is shared among the driven wheels: 1000 over four gives 250 each.
        int driven = 0;
        for (int i = 0; i < n; ++i)
            driven += drives(i) ? 1 : 0;
        const float speed = vehicle_->getCurrentSpeedKmHour();
        float engine = 0, brake = owner_.brake_ * owner_.max_brake_force;
        // At max_speed the forward force is cut; reverse gets half the force.
        if (owner_.throttle_ > 0 && speed < owner_.max_speed)
            engine = owner_.throttle_ * owner_.max_engine_force;
        else if (owner_.throttle_ < 0)
            engine = owner_.throttle_ * owner_.max_engine_force * 0.5f;
        if (rb.is_kinematic) engine = 0;
        const float per_wheel = driven ? engine / static_cast<float>(driven) : 0;
        const float steer = owner_.steer_ * owner_.max_steer_angle * deg_to_rad;
        for (int i = 0; i < n; ++i) {
            const bool front = i < owner_.front_wheels;
            vehicle_->applyEngineForce(drives(i) ? per_wheel : 0, i);
            vehicle_->setSteeringValue(front ? steer : 0, i); // positive: to the right
            // The handbrake puts full brake force on the rear wheels in place of the normal brake,
            // while the front keeps the normal one.
            const bool hand = owner_.handbrake_ && !front;
            vehicle_->setBrake(hand ? owner_.max_brake_force : brake, i);
        }
    }

    bool drives(int i) const {
        const bool front = i < owner_.front_wheels;
        // 2 drives all wheels, 1 the front ones, and other values the rear ones.
        return owner_.drive == 2 || (owner_.drive == 1) == front;
    }

    void drop() {
        // The world must let go of the vehicle before it is freed, and the vehicle goes before the
        // ray caster it points to. Calling this with nothing built is harmless.
        if (vehicle_) world_.world.removeAction(vehicle_.get());
        vehicle_.reset();
        rays_.reset();
        chassis_ = nullptr;
        grounded_.clear();
    }

    VehicleController& owner_;
    WorldImpl& world_;
    BodyState* chassis_ = nullptr;
    std::unique_ptr<WheelRays> rays_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    std::vector<bool> grounded_;
};

} // namespace detail

VehicleController::VehicleController() = default;

VehicleController::~VehicleController() {
    // Destroying an enabled controller must still unregister its link.
    if (link_) OnDisable();
}

void VehicleController::declare(Declaration& d) {
    d.field("wheel_positions", wheel_positions)
        .field("wheel_models", wheel_models)
        .field("front_wheels", front_wheels)
        .field("drive", drive)
        .field("wheel_radius", wheel_radius)
        .field("suspension_rest_length", suspension_rest_length)
        .field("suspension_stiffness", suspension_stiffness)
        .field("suspension_compression", suspension_compression)
        .field("suspension_relaxation", suspension_relaxation)
        .field("friction_slip", friction_slip)
        .field("roll_influence", roll_influence)
        .field("max_engine_force", max_engine_force)
        .field("max_brake_force", max_brake_force)
        .field("max_steer_angle", max_steer_angle)
        .field("steer_speed", steer_speed)
        .field("max_speed", max_speed)
        .field("can_control", can_control)
        .field("controls", controls);
}

void VehicleController::OnEnable() {
    // Enabling twice must not register a second link.
    if (link_) return;
    detail::WorldImpl& w = detail::world_impl(PhysicsWorld::of(engine()));
    link_ = std::make_unique<detail::VehicleLink>(*this, w);
    w.extensions.push_back(link_.get());
}

void VehicleController::OnDisable() {
    if (!link_) return;
    // Taken off the list before it is freed, or the world would be left with a dangling pointer.
    if (PhysicsWorld* w = engine().find_system<PhysicsWorld>())
        std::erase(detail::world_impl(*w).extensions, link_.get());
    link_.reset();
    throttle_ = steer_ = brake_ = 0;
}

// Without control the input reads as zero, so the steering eases back to centre and the light
// rolling brake applies.
void VehicleController::read_input(float dt) {
    const Input& in = Input::of(engine());
    float throttle = 0, steer = 0;
    bool handbrake = false;
    if (driven()) {
        throttle = in.axis("Vertical");
        if (in.button("Gas")) throttle += 1;
        if (in.button("Brake")) throttle -= 1;
        steer = in.axis("Horizontal");
        // In steering wheel mode the Left and Right buttons are ignored and the axis alone steers.
        if (VehicleSettings::mobile_controller.get() != VehicleSettings::steering_wheel) {
            if (in.button("Right")) steer += 1;
            if (in.button("Left")) steer -= 1;
        }
        handbrake = in.button("Handbrake");
    }
    // Axis and buttons add up, so a full axis plus Gas would give 2 without the clamp.
    throttle = std::clamp(throttle, -1.0f, 1.0f);
    steer = std::clamp(steer, -1.0f, 1.0f);
    // Pulling back while rolling forward brakes before it reverses.
    const float speed = speed_kmh();
    brake_ = 0;
    // At 20 km/h a throttle of -1 becomes brake 1 and throttle 0; at 3 km/h or less it passes
    // through and reverses.
    if (throttle < 0 && speed > 3.0f) {
        brake_ = -throttle;
        throttle = 0;
    } else if (throttle > 0 && speed < -3.0f) {
        brake_ = throttle;
        throttle = 0;
    } else if (throttle == 0) {
        brake_ = 0.05f; // rolls to a stop
    }
    throttle_ = throttle;
    handbrake_ = handbrake;
    // Steering is kept as a fraction of the full angle, so degrees per second are divided by it:
    // 60 against 30 over 0.02 s allows a change of 0.04. Without a positive angle the step is 1.
    const float max_turn = max_steer_angle > 0 ? steer_speed / max_steer_angle * dt : 1.0f;
    steer_ = move_towards(steer_, steer, max_turn);
}

bool VehicleController::driven() const {
    // An empty reference counts as shown; a hidden controls object takes the input away.
    const GameObject* shown = controls.get();
    return can_control && (!shown || shown->active_in_hierarchy());
}

float VehicleController::speed_kmh() const {
    auto* v = link_ ? link_->vehicle() : nullptr;
    return v ? v->getCurrentSpeedKmHour() : 0.0f;
}

int VehicleController::wheel_count() const {
    auto* v = link_ ? link_->vehicle() : nullptr;
    return v ? v->getNumWheels() : 0;
}

bool VehicleController::wheel_grounded(int wheel) const {
    auto* v = link_ ? link_->vehicle() : nullptr;
    // Reads the link's saved contact flags, not Bullet's own.
    return v && link_->grounded(wheel);
}

void VehicleController::LateUpdate() {
    auto* v = link_ ? link_->vehicle() : nullptr;
    if (!v) return;
    // Wheels and models are paired by index, up to the shorter list.
    const int n = std::min<int>(v->getNumWheels(), static_cast<int>(wheel_models.size()));
    for (int i = 0; i < n; ++i) {
        GameObject* model = wheel_models[static_cast<std::size_t>(i)].get();
        if (!model) continue;
        // Refreshes the transform read below; false takes the chassis's physics pose, not the
        // interpolated one.
        v->updateWheelTransform(i, false);
        const btTransform& t = v->getWheelInfo(i).m_worldTransform;
        model->set_position_and_rotation(detail::vec(t.getOrigin()),
                                         detail::quat(t.getRotation()).normalized());
    }
}

FURROW_COMPONENT(VehicleController);

} // namespace furrow
