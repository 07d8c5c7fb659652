#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>

// A small position-based dynamics engine for 2D particle sets, the soft-body deform motor's
// solver. A step integrates the particles under gravity, the client's acceleration and damping,
// projects distance, pin and altitude constraints over a fixed number of Gauss-Seidel
// iterations in a fixed shuffled order, derives the velocities from the corrected positions and
// then pulls each deformable body towards its shape-matched goal positions.
//
// Using it: clear; fill getParticles() completely; add the constraints and bodies (they hold
// pointers into the particle array, so the array is not resized again until the next clear);
// prepare; then per frame set damping, gravity, pin targets and the bodies' rest shapes, apply
// forces, and step. Bodies (position_based_body.h) move their particles after the pins, so a
// pinned particle inside a body ends a step near its target, not on it. The solver owns its
// constraints and bodies. One thread at a time per solver; separate solvers may step on
// different threads at once. Nothing is drawn or read from files.
namespace pPhysics {

class particleBody;

struct particle {
    // Decides the regions a particle belongs to in a body and its weights there.
    glm::vec2 restPos{0.0f};
    glm::vec2 pos{0.0f};
    // Moved by the constraints within a step; after a step a body's goal positions are left here.
    glm::vec2 predPos{0.0f};
    // The position at the start of the last step.
    glm::vec2 prevPos{0.0f};
    // Per unit of the step's time.
    glm::vec2 vel{0.0f};
    // How much of a constraint's correction the particle takes: 1 free, 0 pinned.
    float invMass = 1.0f;
};

class baseConstraint {
public:
    virtual ~baseConstraint() = default;
    baseConstraint(const baseConstraint&) = delete;
    baseConstraint& operator=(const baseConstraint&) = delete;

    // Corrects the predicted positions of the constraint's particles.
    virtual void solve() {}

    // In [0, 1], set by the client.
    float stiffness = 0.0f;
    // The stiffness per iteration that gives stiffness over a whole step; set by the step.
    float iterStiffness = 0.0f;
    std::vector<particle*> particles;
    int32_t kind = 0;

protected:
    baseConstraint(int32_t kind, std::vector<particle*> particles);
};

// Keeps two particles at a rest distance.
class springConstraint : public baseConstraint {
public:
    static constexpr int32_t springKind = 10;
    // The rest length is the particles' current distance.
    springConstraint(particle& a, particle& b);

    void setRestLength(const glm::vec2& p, const glm::vec2& q);
    // The rest length becomes the particles' current distance.
    void resetRestLength();
    // Moves each end by its inverse mass times half the error scaled by iterStiffness. Ends that
    // coincide give no direction and are left as they are.
    void solve() override;

    float restLength = 0.0f;
};

// Pins one particle on a target, solved once per step after the iterations.
class posConstraint : public baseConstraint {
public:
    static constexpr int32_t pinKind = 0;
    posConstraint(particle& p, const glm::vec2& target);

    // Puts the particle on the target and gives it inverse mass 0, which the iterations of the
    // following steps respect.
    void solve() override;

    glm::vec2 target{0.0f};
};

// Keeps a third particle at its distance across the line through two others.
class altitudeConstraint : public baseConstraint {
public:
    static constexpr int32_t altitudeKind = 1;
    // Measures c in the frame of the segment a -> b at the particles' current positions.
    altitudeConstraint(particle& a, particle& b, particle& c);

    // Moves c towards its altitude and a and b the other way, each by half the error times its
    // inverse mass. Coincident a and b are read along the x axis.
    void solve() override;

    glm::vec2 restA{0.0f};
    glm::vec2 restB{0.0f};
    glm::vec2 restC{0.0f};
    float along = 0.0f;
    float altitude = 0.0f;
};

class solver {
public:
    solver();
    ~solver();
    solver(const solver&) = delete;
    solver& operator=(const solver&) = delete;

    // The client appends particles here before adding constraints and bodies, and reads and
    // writes their positions between steps.
    std::vector<particle>& getParticles() { return particles; }
    const std::vector<particle>& getParticles() const { return particles; }

    // Constraints solved in every iteration; the solver keeps them and hands back a pointer.
    template <class C> C* addConstraint(std::unique_ptr<C> constraint)
    {
        return keep(constraints, std::move(constraint));
    }
    // Constraints solved once per step after the iterations, in the order added.
    template <class C> C* addPostConstraint(std::unique_ptr<C> constraint)
    {
        return keep(postConstraints, std::move(constraint));
    }
    particleBody* addBody(std::unique_ptr<particleBody> body);

    // Readies a filled solver: velocities zero, every inverse mass 1, no pending acceleration,
    // and the iteration order of the constraints shuffled the same way on every run.
    void prepare();
    void applyForce(int index, const glm::vec2& force, float dt);
    // One step of dt; a step that is not positive would divide by zero and is skipped.
    void step(float dt);
    // Drops every particle, constraint and body. The iteration order is rebuilt by prepare.
    void clear();

    const std::vector<int32_t>& getConstraintOrder() const { return constraintOrder; }
    const std::vector<std::unique_ptr<baseConstraint>>& getConstraints() const { return constraints; }

    // Velocity factor applied once per step.
    float damping = 0.99f;
    // Acceleration the client adds for the next step only.
    glm::vec2 externalAccel{0.0f};
    glm::vec2 gravity{0.0f, -100.0f};
    int32_t iterations = 20;

private:
    template <class C>
    static C* keep(std::vector<std::unique_ptr<baseConstraint>>& list, std::unique_ptr<C> constraint)
    {
        static_assert(std::is_base_of_v<baseConstraint, C>);
        C* kept = constraint.get();
        list.push_back(std::move(constraint));
        return kept;
    }

    std::vector<particle> particles;
    std::vector<std::unique_ptr<baseConstraint>> postConstraints;
    std::vector<std::unique_ptr<baseConstraint>> constraints;
    std::vector<int32_t> constraintOrder;
    std::vector<std::unique_ptr<particleBody>> bodies;
};

} // namespace pPhysics
