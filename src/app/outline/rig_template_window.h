#pragma once

// The rig template window of the rig-building page: rig templates are bone layouts kept in
// ".tvkRig" files. The window shows the loaded template's skeleton over the boxes of the
// character's regions, loads a template file, exports the rig's skeleton as a template, and
// imports the loaded template as the rig (one rig-building undo step), closing after an
// import. A file that is not a template with bones is refused with a message and the loaded
// template stays. Opened modally by the rig-building bones list; a new window each time.
// Main thread only.

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>

class meshBone;
class meshBoneTemplate;
class QPushButton;
class QLabel;

// Draws the region boxes and the template's bones, fitted into the view.
class rigTemplatePreview : public QWidget {
    Q_OBJECT
public:
    explicit rigTemplatePreview(QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return is_active; }
    void setTemplateRoot(meshBone* root);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    meshBone* template_root = nullptr;
    bool is_active = false;
};

class RigTemplateViewController : public QDialog {
    Q_OBJECT
public:
    explicit RigTemplateViewController(QWidget* parent = nullptr);
    ~RigTemplateViewController() override;

    // The view starts drawing a second after, on the main thread.
    void startGLRenders();
    void initGLRenders();
    void closeOutWindow();

    // Asks for a file, then loads, exports or imports.
    void fileLoad();
    void fileExport();
    void fileImport();
    // The same without the file panels; false (with a message shown) when it failed.
    bool loadTemplateFile(const std::string& path);
    bool exportTemplateFile(const std::string& path);
    bool importLoadedTemplate();

    rigTemplatePreview* getView() const { return gl_view; }
    meshBoneTemplate* getLoadedTemplate() const { return loaded_template.get(); }
    QPushButton* getLoadButton() const { return load_btn; }
    QPushButton* getExportButton() const { return export_btn; }
    QPushButton* getImportButton() const { return import_btn; }

private:
    void updateButtons();

    rigTemplatePreview* gl_view = nullptr;
    QLabel* caption_label = nullptr;
    QPushButton* load_btn = nullptr;
    QPushButton* export_btn = nullptr;
    QPushButton* import_btn = nullptr;
    QPushButton* close_btn = nullptr;
    // The template read from a file, and its bones, which the template does not own.
    std::unique_ptr<meshBoneTemplate> loaded_template;
    bool gl_done_init = false;
};
