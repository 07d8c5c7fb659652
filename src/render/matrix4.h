#pragma once

// The small 4x4 matrix library of the renderer. A matrix is m[row][column] with the
// translation in row 3; it is handed to GL as stored (not transposed), where the shaders
// read it as the usual column-major matrix. Every function takes the matrix it changes
// first. GL-free: any thread, no context needed.

void matrix4LoadIdentity(float m[4][4]);
void matrix4Copy(const float source[4][4], float destination[4][4]);
// result = a × b; result may be a or b.
void matrix4Multiply(float result[4][4], const float a[4][4], const float b[4][4]);
// Multiplies rows 0, 1 and 2 by sx, sy and sz.
void matrix4Scale(float m[4][4], float sx, float sy, float sz);
// Row 3 += tx × row 0 + ty × row 1 + tz × row 2.
void matrix4Translate(float m[4][4], float tx, float ty, float tz);
// m = R × m for a rotation of angle degrees about (x, y, z); no change for a zero axis.
void matrix4Rotate(float m[4][4], float angle, float x, float y, float z);
// m = F × m; no change unless right − left, top − bottom, far − near, near and far are all
// positive.
void matrix4Frustum(float m[4][4], float left, float right, float bottom, float top, float nearZ, float farZ);
// A frustum of vertical field fovy degrees and the given aspect.
void matrix4Perspective(float m[4][4], float fovy, float aspect, float nearZ, float farZ);
// m = O × m; no change when right − left, top − bottom or far − near is 0.
void matrix4Ortho(float m[4][4], float left, float right, float bottom, float top, float nearZ, float farZ);
void matrix4GetTranslation(const float m[4][4], float& x, float& y, float& z);
