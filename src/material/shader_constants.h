// shader_constants: the data a shader variable sends at one draw. Literals carry their own
// value; automatic variables are computed from the driver's transforms, the active camera and
// the first two visible lights. HLSL programs take floats by name, assembly programs whole
// four-float registers; some automatic values have no assembly form and send nothing there.
// Needs: material/shader_file for the record, the engine's matrix and light types.
#pragma once

#include <irrlicht/irrlicht.h>

#include "material/shader_file.h"

// What the automatic variables are computed from at one draw.
struct ShaderDrawState {
  irr::core::matrix4 projection;
  irr::core::matrix4 view;
  irr::core::matrix4 world;
  const irr::core::vector3df* cameraPosition;  // none: no active camera
  const irr::video::SLight* lights[2];         // none: fewer visible lights
  float time;                                  // seconds
};

// The floats of one variable for an HLSL (isHLSL 1) or assembly program into `out` (room
// for 16). Returns the HLSL float count or the assembly register count; 0 sends nothing.
int shaderVariableData(const ShaderVariable* variable, int isHLSL, const ShaderDrawState* state, float out[16]);

// The engine's product A·B: a copy of A multiplied in place by B.
irr::core::matrix4 matrixProduct(const irr::core::matrix4& a, const irr::core::matrix4& b);

// Below this absolute determinant a matrix counts as singular.
#define MATRIX_SINGULAR_DETERMINANT 0.000001f

// The inverse of m; a singular matrix comes back unchanged.
irr::core::matrix4 matrixInverse(const irr::core::matrix4& m);
