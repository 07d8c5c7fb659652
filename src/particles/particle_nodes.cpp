/*
 * Exposes one stored particle to the graph and gathers a particle's display values by two routes.
 * The graph route is current(), which asks the shader's inputs through handles looked up at
 * construction. The direct route starts with prepare(), which resolves those inputs to byte
 * offsets in SimParticle or to pointers at their own storage; shade() then reads them for whatever
 * particle it is given. Both routes must form the same products, since the second stands in for
 * the first.
 */
#include "particles/particle_nodes.h"

namespace ParticleEngine {

Particle::Particle()
{
    // The properties keep addresses inside this node's own particle field, so copying a particle
    // into it changes what they show. bind also measures its offsets from that field.
    m_objType = "PARTICLE";
    m_className = "Particle";
    addVec3Property("Position", &particle.position.x, 1, 0);
    addVec3Property("Velocity", &particle.velocity.x, 1, 0);
    addFloatProperty("Angle", &particle.angle, 1, 0);
    addFloatProperty("AngleVelocity", &particle.angularVelocity, 1, 0);
    addIntProperty("SpriteImage", &particle.spriteImage, 1, 0);
    getProperty("SpriteImage")->m_uiKind = "SPRITE";
    addColorProperty("Color", &particle.color.x, 1, 0);
    addVec2Property("Size", &particle.size.x, 1, 0);
    addFloatProperty("Temperature", &particle.temperature, 1, 0);
    addIntProperty("RegionIdx", &particle.regionIdx, 1, 0);
}

ParticleShader::ParticleShader()
{
    m_objType = "PARTICLE_SHADER";
    m_className = "ParticleShader";
    values& v = stored;
    addVec3Property("Position", &v.position.x, 0, 1);
    addVec3Property("Velocity", &v.velocity.x, 0, 1);
    addFloatProperty("Angle", &v.angle, 0, 1);
    addFloatProperty("AngleVelocity", &v.angleVelocity, 0, 1);
    addIntProperty("SpriteImage", &v.spriteImage, 0, 1);
    getProperty("SpriteImage")->m_uiKind = "SPRITE";
    addColorProperty("Color", &v.color.x, 0, 1);
    addColorProperty("ColorScale", &v.colorScale.x, 0, 1);
    addVec2Property("Size", &v.size.x, 0, 1);
    addVec2Property("SizeScale", &v.sizeScale.x, 0, 1);
    addBoolProperty("AlphaFadeWithLifetime", &v.alphaFadeWithLifetime, 0, 1);
    addBoolProperty("HasTrail", &v.hasTrail, 0, 1);
    addFloatProperty("TrailFadeVal", &v.trailFadeVal, 0, 1);
    addIntProperty("RegionIdx", &v.regionIdx, 0, 1);
    // The values the default wiring copies from the particle are not shown in the panel.
    for (const char* hidden : {"Position.X", "Position.Y", "Position.Z", "Velocity.X", "Velocity.Y", "Velocity.Z",
                               "Angle", "AngleVelocity", "SpriteImage", "Color.R", "Color.G", "Color.B", "Color.A",
                               "Size.X", "Size.Y", "RegionIdx"})
        getProperty(hidden)->m_visible = false;

    // The handles are looked up by component name once here, so that current() needs no string
    // lookup per particle. Two-component properties use only the first two suffixes.
    const char* const xyz[] = {".X", ".Y", ".Z"};
    const char* const rgba[] = {".R", ".G", ".B", ".A"};
    for (int k = 0; k < 3; ++k) {
        positionIn[k] = getFloatProperty(std::string("Position") + xyz[k]);
        velocityIn[k] = getFloatProperty(std::string("Velocity") + xyz[k]);
    }
    for (int k = 0; k < 4; ++k) {
        colorIn[k] = getFloatProperty(std::string("Color") + rgba[k]);
        colorScaleIn[k] = getFloatProperty(std::string("ColorScale") + rgba[k]);
    }
    for (int k = 0; k < 2; ++k) {
        sizeIn[k] = getFloatProperty(std::string("Size") + xyz[k]);
        sizeScaleIn[k] = getFloatProperty(std::string("SizeScale") + xyz[k]);
    }
    angleIn = getFloatProperty("Angle");
    angleVelocityIn = getFloatProperty("AngleVelocity");
    spriteImageIn = getIntProperty("SpriteImage");
    alphaFadeIn = getBoolProperty("AlphaFadeWithLifetime");
    hasTrailIn = getBoolProperty("HasTrail");
    regionIdxIn = getIntProperty("RegionIdx");
}

// Colour and size are multiplied per component: a red of 0.8 with a scale of 0.5 gives 0.4. The
// alpha fade is not applied here; callers ask for that flag separately.
ParticleShader::shaded ParticleShader::current() const
{
    shaded s;
    for (int k = 0; k < 3; ++k) {
        s.position[k] = positionIn[k]->value();
        s.velocity[k] = velocityIn[k]->value();
    }
    s.angle = angleIn->value();
    s.angleVelocity = angleVelocityIn->value();
    s.spriteImage = spriteImageIn->value();
    for (int k = 0; k < 4; ++k)
        s.color[k] = colorIn[k]->value() * colorScaleIn[k]->value();
    for (int k = 0; k < 2; ++k)
        s.size[k] = sizeIn[k]->value() * sizeScaleIn[k]->value();
    s.regionIdx = regionIdxIn->value();
    return s;
}

// Resolves one input to a constant or to a field of the particle, and returns false for whatever
// plain memory reads cannot reproduce. Kinds other than float and integer are refused.
bool directShading::bind(input& in, const dataFlow::Property& property, const Particle& node)
{
    in = input();
    const void* storage = nullptr;
    switch (property.kind()) {
    case dataFlow::PropertyKind::floating:
        storage = static_cast<const dataFlow::PropertyFloat&>(property).m_value;
        break;
    case dataFlow::PropertyKind::integer:
        storage = static_cast<const dataFlow::PropertyInt&>(property).m_value;
        break;
    default:
        return false;
    }
    if (property.m_useLocalValue) return false;
    if (property.m_connections.empty()) {
        // Keeps a pointer, not a copy: shade sees a later change of the unwired value, and the
        // shader must outlive this object's use.
        in.fixed = storage;
        return true;
    }
    // One wire from the Particle node: the value pulled is the particle's own field.
    const dataFlow::PropertyConnection& wire = property.m_connections.front();
    // The kinds must be equal because read takes the bytes at the offset as its own type, without
    // converting: an integer wired to a float input would give a meaningless number.
    if (property.m_connections.size() != 1 || wire.m_obj != &node || !wire.m_prop ||
        wire.m_prop->m_flow_type != 1 || wire.m_prop->kind() != property.kind() || wire.m_prop->m_useLocalValue)
        return false;
    const void* source = property.kind() == dataFlow::PropertyKind::floating
                             ? static_cast<const void*>(static_cast<const dataFlow::PropertyFloat*>(wire.m_prop)->m_value)
                             : static_cast<const void*>(static_cast<const dataFlow::PropertyInt*>(wire.m_prop)->m_value);
    // An offset, unlike a pointer, works for every SimParticle: a wire from Position.Y resolves to
    // one float past Position.X in whichever particle shade receives.
    in.offset = static_cast<const char*>(source) - reinterpret_cast<const char*>(&node.particle);
    // A negative offset would make read fall back to the fixed pointer, which is null for a wired
    // input.
    return in.offset >= 0 && std::size_t(in.offset) < sizeof(SimParticle);
}

// Binding stops at the first refusal, which can leave inputs with neither pointer nor offset, so
// shade and region may be called only after true.
bool directShading::prepare(const ParticleShader& shader, const Particle& node)
{
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
        ok = ok && bind(position[k], *shader.positionIn[k], node);
        ok = ok && bind(velocity[k], *shader.velocityIn[k], node);
    }
    for (int k = 0; k < 4; ++k) {
        ok = ok && bind(color[k], *shader.colorIn[k], node);
        ok = ok && bind(colorScale[k], *shader.colorScaleIn[k], node);
    }
    for (int k = 0; k < 2; ++k) {
        ok = ok && bind(size[k], *shader.sizeIn[k], node);
        ok = ok && bind(sizeScale[k], *shader.sizeScaleIn[k], node);
    }
    return ok && bind(angle, *shader.angleIn, node) && bind(angleVelocity, *shader.angleVelocityIn, node) &&
           bind(spriteImage, *shader.spriteImageIn, node) && bind(regionIdx, *shader.regionIdxIn, node);
}

// Keep these products in step with current(), and add an input to prepare before reading it here.
ParticleShader::shaded directShading::shade(const SimParticle& p) const
{
    ParticleShader::shaded s;
    for (int k = 0; k < 3; ++k) {
        s.position[k] = read<float>(position[k], p);
        s.velocity[k] = read<float>(velocity[k], p);
    }
    s.angle = read<float>(angle, p);
    s.angleVelocity = read<float>(angleVelocity, p);
    s.spriteImage = read<int32_t>(spriteImage, p);
    for (int k = 0; k < 4; ++k)
        s.color[k] = read<float>(color[k], p) * read<float>(colorScale[k], p);
    for (int k = 0; k < 2; ++k)
        s.size[k] = read<float>(size[k], p) * read<float>(sizeScale[k], p);
    s.regionIdx = read<int32_t>(regionIdx, p);
    return s;
}

} // namespace ParticleEngine
