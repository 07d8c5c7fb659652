#pragma once

// The animating canvas's bakes: motors never run per drawn frame; an edit asks for a
// recompute, the next frame starts a bake of the clip's range in the background, and later
// frames follow it until it has ended. A request while a bake runs restarts it, so a busy
// stretch has one start and one end. The canvas owns one and hands it what it needs.
// Requests from any thread; the rest on the drawing thread, inside a drawn frame or holding
// the canvas's draw lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class meshBonesMotor;
class meshDeformMotor;
class renderPoseMeshEntity;
namespace meshBoneUtil {
struct cacheBakeProgress;
}

// What the bakes ask of the canvas.
class rigBakeHost {
public:
    // The posed character; null without one.
    virtual renderPoseMeshEntity* bakedCharacter() const = 0;
    // A busy stretch begins.
    virtual void bakeBegan() = 0;
    // The running bake's share of frames stored changed.
    virtual void bakeProgressed(float fraction) = 0;
    // The busy stretch has ended: whether a full pass was asked for in it, whether the last
    // bake completed, and how many frames it stored.
    virtual void bakeEnded(bool fullPass, bool completed, int framesStored) = 0;

    virtual ~rigBakeHost() = default;
};

class rigBakeService {
public:
    explicit rigBakeService(rigBakeHost& host);
    ~rigBakeService();
    rigBakeService(const rigBakeService&) = delete;
    rigBakeService& operator=(const rigBakeService&) = delete;

    // A full bake (its end also refreshes the layer order, the motor handles and the sound
    // motors), the same with the bones frozen, and a bake of the current frame for the
    // dragged motor.
    void requestFull(bool on);
    void requestBlocked(bool on);
    void requestSingleFrame(bool on) { single_frame_requested = on; }
    bool singleFrameRequested() const { return single_frame_requested; }
    // A full or blocked bake is asked for.
    bool isRequested() const;
    // The work under the requests' lock, notifications posted meanwhile delivered after it.
    void underRequestLock(const std::function<void()>& work);

    // A drawn frame's step: the requests taken, a bake started (again) as asked, the running
    // one followed to its end. False, every request dropped, without a character to bake.
    bool serve();
    // The single-frame request, taken.
    bool takeSingleFrameRequest();
    // One frame of the motor's edit (and of the region's deform motor), the running bake
    // stopped first: the frame poses the rig's bones here.
    void bakeFrame(int32_t frame, meshBonesMotor* boneMotor, meshDeformMotor* deformMotor);

    // From the frame a bake starts until the frame that sees it end.
    bool isRunning() const { return running != nullptr; }
    // Running and not yet ended on its thread.
    bool isWorking() const;
    // Working and not stopped for a restart: its end comes and calls bakeEnded.
    bool isWorkingToItsEnd() const { return isWorking() && !restart; }
    bool isFullPassRunning() const { return running && running_full; }
    // A bake runs, is asked for or is to start again.
    bool isPending() const;
    // The running bake's share of frames stored, 0 to 1; 1 when none runs.
    float progress() const;
    // Stops the running bake so that the rig may be touched on this thread; it is baked
    // again in the next frame.
    void interrupt();
    // The stretch ends now, without its character (which is going).
    void endNow();

private:
    void start(renderPoseMeshEntity& character, bool fullPass);
    void follow(renderPoseMeshEntity& character);
    void end();

    rigBakeHost& host;
    mutable std::mutex request_lock;
    // Under request_lock.
    bool full_requested = false;
    bool blocked_requested = false;
    bool single_frame_requested = false;
    // The bake started and not seen to end; whether its end runs the full pass's steps;
    // whether it was stopped to be baked again.
    std::shared_ptr<meshBoneUtil::cacheBakeProgress> running;
    bool running_full = false;
    bool restart = false;
    float shown_progress = -1.0f;
};
