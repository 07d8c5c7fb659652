#pragma once

// The free-hand guide canvas: rough reference strokes the artist paints over the rig canvas,
// one drawing per animation frame, made of round stamps in view coordinates (points from the
// top-left corner of the view, y down), so they stay put on screen when the view pans or zooms.
// The strokes of one clip are held at a time; the callers say which clip when they load and
// save the project folder's "guide_canvas.data".
//
// This half holds the stamps, the brush and the file; the drawing goes through a drawTarget,
// which the GL layer fills in (an off-screen image of the frame's stamps, drawn over the view).
// Without one, draw does nothing. Main thread only; `lock` guards the stamps while they are
// added, cleared, loaded, saved and rendered.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class shaderProgram;
struct NVGcontext;

class GuideCanvas {
public:
    struct strokePoint {
        float x = 0.0f, y = 0.0f;
        float r = 1.0f, g = 1.0f, b = 1.0f;
        float radius = 10.0f;
        // Made with the eraser: it removed what it touched when it was added, and is not drawn.
        bool erase = false;
    };
    using frameMap = std::map<int, std::vector<strokePoint>>;

    // The GL side: an off-screen image of one frame's stamps and its drawing over the view.
    class drawTarget {
    public:
        virtual ~drawTarget() = default;
        // A new image of that size, in place of the one before.
        virtual void build(int width, int height) = 0;
        // Clears the image to transparent, then paints the stamps that do not erase, in order,
        // in a view of w × h points. stamps may be null (a frame never painted).
        virtual void render(const std::vector<strokePoint>* stamps, NVGcontext* vg, int w, int h) = 0;
        // The image's rectangle (0, 0, w, h) over the whole of the current viewport.
        virtual void present(shaderProgram* program, int w, int h) = 0;
    };

    // The brush starts white, radius 10, painting. The target, when given, is built at once.
    GuideCanvas(int width, int height, std::unique_ptr<drawTarget> target = nullptr);
    virtual ~GuideCanvas();
    GuideCanvas(const GuideCanvas&) = delete;
    GuideCanvas& operator=(const GuideCanvas&) = delete;

    void buildTarget(int width, int height);
    // A new target of that size; the next draw renders it again.
    void resize(int width, int height);
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    void setColor(float r, float g, float b);
    // The stroke spacing divides by the radius: a value that is not above 0 is ignored.
    void setRadius(float value);
    void setErase(bool value) { erase = value; }
    void setDirty() { dirty = true; }
    const float* getColor() const { return color; }
    float getRadius() const { return radius; }
    bool getErase() const { return erase; }
    bool isDirty() const { return dirty; }

    // A stroke's start adds one stamp at the position. A drag adds stamps about a radius apart
    // back along the way from the previous position, the first at the new one; a drag to the
    // very same position adds one stamp there.
    void addStrokePoint(float x, float y, int frame, bool startsStroke);
    // The frame's stamps go; the frame is absent afterwards.
    void clearFrame(int frame);
    // A copy of every frame's stamps.
    frameMap getFrames() const;

    // Renders the frame's stamps off screen when the frame or the stamps changed since the
    // last render, then draws the image over the view (w × h points).
    void draw(shaderProgram* program, NVGcontext* vg, int frame, int w, int h);

    // Replaces the stamps by the clip's strokes in the file. A missing file or one without the
    // clip's entry leaves the canvas empty; so does a file that is not a JSON object, which is
    // reported (getLoadError), as are damaged parts of the clip's entry, which are skipped.
    // Returns false only for a damaged file.
    bool loadFromFile(const std::string& path, const std::string& clipName);
    // Writes the stamps into the file under the clip's name, keeping the other clips' entries
    // in their order. A file that cannot be read (not a JSON object, or larger than a guides
    // file can be), or whose entry for the clip has damaged parts, is first renamed to
    // path + ".damaged" (".damaged.1", ... when taken), so nothing in it is lost. The file is
    // replaced through a temporary beside it. False, with a message, when nothing was written.
    bool saveToFile(const std::string& path, const std::string& clipName);
    // As saveToFile for path, with the other clips' entries taken from the file keptFrom (none
    // when it is missing) and the result written to writeTo, which the caller renames over
    // path; the strokes count as saved to path.
    bool saveToFile(const std::string& path, const std::string& clipName, const std::string& keptFrom,
                    const std::string& writeTo);
    // The clip whose strokes the canvas holds, and the file they belong to: the ones last loaded
    // or saved; empty before.
    const std::string& getClipName() const { return clip_name; }
    const std::string& getFilePath() const { return file_path; }
    // What the last load found wrong with the file; empty when nothing.
    const std::string& getLoadError() const { return load_error; }
    // The stamps changed since they were last loaded or saved (a save that failed leaves them so).
    bool hasUnsavedStrokes() const { return unsaved; }

private:
    void addPoint(float x, float y, int frame);

    int width = 0, height = 0;
    std::unique_ptr<drawTarget> target;
    frameMap frames;
    bool dirty = true;
    mutable std::mutex lock;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float radius = 10.0f;
    bool erase = false;
    // The frame the target's image shows; none at first, so the first draw renders.
    int lastFrame = -1000;
    float lastPosition[2] = {0.0f, 0.0f};
    bool unsaved = false;
    std::string clip_name;
    std::string file_path;
    std::string load_error;
};
