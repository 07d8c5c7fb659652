#include "app/outline/rig_template_window.h"

#include "app/shell/app_access.h"
#include "app/shell/main_window_controller.h"
#include "document/rig_template_import.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_template.h"
#include "model/mesh_tri_package.h"
#include "platform/drovane_mac_layer.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace DU = DrovaneUtilities;

namespace {

constexpr int kStartDelayMs = 1000;

// Runs the panel; the chosen path, empty when cancelled.
std::string runFilePanel(QWidget* parent, bool saving)
{
    QFileDialog panel(parent,
                      saving ? "Pick file where Tarvick Rig Template should save to" : "Pick Rig Template");
    panel.setObjectName(saving ? "exportRigTemplatePanel" : "loadRigTemplatePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setNameFilter("Rig Templates (*.tvkRig)");
    panel.setDefaultSuffix("tvkRig");
    if (saving) {
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.setLabelText(QFileDialog::Accept, "Save to File");
        panel.selectFile("default.tvkRig");
    } else {
        panel.setFileMode(QFileDialog::ExistingFile);
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    return panel.selectedFiles().front().toStdString();
}

} // namespace

rigTemplatePreview::rigTemplatePreview(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(400, 300);
}

void rigTemplatePreview::setActive(bool active)
{
    is_active = active;
    update();
}

void rigTemplatePreview::setTemplateRoot(meshBone* root)
{
    template_root = root;
    update();
}

void rigTemplatePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(51, 51, 51));
    if (!is_active) return;
    // Everything shown, in world units: the region boxes and the bones.
    std::vector<std::pair<glm::vec2, glm::vec2>> boxes;
    if (meshBoneComposition* rig = DU::getGlobalBoneComposition())
        for (const meshTriPackage* package : rig->getTriPackages())
            boxes.push_back(package->getBoundingBox());
    std::vector<std::pair<glm::vec2, glm::vec2>> bones;
    if (template_root)
        for (meshBone* bone : template_root->getAllChildren())
            bones.emplace_back(glm::vec2(bone->getWorldRestStartPt()), glm::vec2(bone->getWorldRestEndPt()));
    glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    for (const auto& [a, b] : boxes)
        low = glm::min(low, glm::min(a, b)), high = glm::max(high, glm::max(a, b));
    for (const auto& [a, b] : bones)
        low = glm::min(low, glm::min(a, b)), high = glm::max(high, glm::max(a, b));
    if (boxes.empty() && bones.empty()) return;
    const glm::vec2 size = glm::max(high - low, glm::vec2(1e-3f));
    const float scale = std::min(float(width()) / size.x, float(height()) / size.y) * 0.85f;
    const glm::vec2 centre = (low + high) * 0.5f;
    const auto toView = [&](const glm::vec2& p) {
        return QPointF(width() / 2.0 + double((p.x - centre.x) * scale),
                       height() / 2.0 - double((p.y - centre.y) * scale));
    };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(140, 140, 140), 1));
    for (const auto& [a, b] : boxes)
        painter.drawRect(QRectF(toView(a), toView(b)).normalized());
    painter.setPen(QPen(QColor(255, 200, 60), 3));
    for (const auto& [a, b] : bones) {
        painter.drawLine(toView(a), toView(b));
        painter.drawEllipse(toView(a), 4, 4);
    }
}

RigTemplateViewController::RigTemplateViewController(QWidget* parent) : QDialog(parent)
{
    setObjectName("RigTemplateViewController");
    setWindowTitle("Rig Template");
    setWindowModality(Qt::ApplicationModal);
    gl_view = new rigTemplatePreview(this);
    caption_label = new QLabel("No template loaded.", this);
    load_btn = new QPushButton("Load...", this);
    export_btn = new QPushButton("Export...", this);
    import_btn = new QPushButton("Close && Import", this);
    close_btn = new QPushButton("Close", this);
    connect(load_btn, &QPushButton::clicked, this, &RigTemplateViewController::fileLoad);
    connect(export_btn, &QPushButton::clicked, this, &RigTemplateViewController::fileExport);
    connect(import_btn, &QPushButton::clicked, this, &RigTemplateViewController::fileImport);
    connect(close_btn, &QPushButton::clicked, this, &RigTemplateViewController::closeOutWindow);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {load_btn, export_btn, import_btn})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close_btn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gl_view, 1);
    layout->addWidget(caption_label);
    layout->addLayout(buttons);
    resize(800, 600);
    updateButtons();
}

RigTemplateViewController::~RigTemplateViewController()
{
    if (loaded_template) DU::freeBoneTree(loaded_template->getRoot());
}

void RigTemplateViewController::startGLRenders()
{
    // A timer of this window: the set-up runs on the main thread, and not after the window is gone.
    QTimer::singleShot(kStartDelayMs, this, &RigTemplateViewController::initGLRenders);
}

void RigTemplateViewController::initGLRenders()
{
    gl_view->setActive(true);
    gl_done_init = true;
}

void RigTemplateViewController::closeOutWindow()
{
    gl_view->setActive(false);
    done(QDialog::Accepted);
}

void RigTemplateViewController::updateButtons()
{
    meshBoneComposition* rig = DU::getGlobalBoneComposition();
    export_btn->setEnabled(rig && rig->getRootBone());
    import_btn->setEnabled(loaded_template && loaded_template->getRoot() && rig);
}

void RigTemplateViewController::fileLoad()
{
    const std::string path = runFilePanel(this, false);
    if (!path.empty()) loadTemplateFile(path);
}

void RigTemplateViewController::fileExport()
{
    const std::string path = runFilePanel(this, true);
    if (!path.empty()) exportTemplateFile(path);
}

void RigTemplateViewController::fileImport()
{
    if (importLoadedTemplate()) closeOutWindow();
}

bool RigTemplateViewController::loadTemplateFile(const std::string& path)
{
    auto read = std::make_unique<meshBoneTemplate>(nullptr);
    if (!read->readFile(path) || !read->getRoot()) {
        DU::freeBoneTree(read->getRoot());
        DrovaneMacLayer::showErrorAlert("Invalid Rig Template", "The file holds no rig template with bones.");
        return false;
    }
    if (loaded_template) DU::freeBoneTree(loaded_template->getRoot());
    loaded_template = std::move(read);
    gl_view->setTemplateRoot(loaded_template->getRoot());
    caption_label->setText(
        QString("Template with %1 bones.").arg(loaded_template->getRoot()->getAllChildren().size()));
    updateButtons();
    return true;
}

bool RigTemplateViewController::exportTemplateFile(const std::string& path)
{
    meshBoneComposition* rig = DU::getGlobalBoneComposition();
    if (!rig || !rig->getRootBone()) return false;
    meshBoneTemplate exported(rig->getRootBone());
    if (!exported.writeFile(path)) {
        DrovaneMacLayer::showErrorAlert("Unable to Save",
                                        "The rig template could not be written to " + path + ".");
        return false;
    }
    return true;
}

bool RigTemplateViewController::importLoadedTemplate()
{
    MainWindowController* window = getMainWindowController();
    if (!loaded_template || !window || DU::getMainMode() != DU::MAIN_MODE_BODY_PART) return false;
    if (!DU::stageRigTemplateImport(loaded_template->getRoot(), loaded_template->getBoneRegionsMap())) {
        DrovaneMacLayer::showErrorAlert("Unable to Import", "The rig template could not be imported.");
        return false;
    }
    // Restored as Undo restores a snapshot; the step before stays on the undo list.
    window->undoOrRedoOperation(true);
    DU::clearRedoStack(DU::MAIN_MODE_BODY_PART);
    return true;
}
