#pragma once

// "Flow: Advanced Particle FX": the particle tool's window shown over the main window.
void showAnimParticlesTool();
