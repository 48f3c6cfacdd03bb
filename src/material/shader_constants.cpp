// shader_constants: literal and automatic data of shader variables.
#include "material/shader_constants.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using irr::core::matrix4;

// Copying a and then multiplying in place keeps the engine's operand order, so matrixProduct(P, V)
// is the engine's P*V.
matrix4 matrixProduct(const matrix4& a, const matrix4& b) {
  matrix4 product = a;
  product *= b;
  return product;
}

// The determinant as the engine computes it before inverting.
static float matrixDeterminant(const matrix4& m) {
  // The determinant is expanded by pairs of 2x2 minors, one from rows 0-1 and one from rows 2-3,
  // in six terms with alternating signs.
  return (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
         (m(0, 0) * m(1, 2) - m(0, 2) * m(1, 0)) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
         (m(0, 0) * m(1, 3) - m(0, 3) * m(1, 0)) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1)) +
         (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * (m(2, 0) * m(3, 3) - m(2, 3) * m(3, 0)) -
         (m(0, 1) * m(1, 3) - m(0, 3) * m(1, 1)) * (m(2, 0) * m(3, 2) - m(2, 2) * m(3, 0)) +
         (m(0, 2) * m(1, 3) - m(0, 3) * m(1, 2)) * (m(2, 0) * m(3, 1) - m(2, 1) * m(3, 0));
}

// Example: a world scale of 0.01 on every axis has determinant 0.000001, which is not below the
// limit, so it is inverted; a scale of 0.005 gives 0.000000125 and the matrix comes back as it is.
matrix4 matrixInverse(const matrix4& m) {
  // Nearly singular matrices stay as they are rather than blow up (the engine only refuses 0).
  if (std::fabs(matrixDeterminant(m)) < MATRIX_SINGULAR_DETERMINANT) return m;
  matrix4 inverse = m;
  inverse.makeInverse();
  return inverse;
}

namespace {

// Writes a matrix as the engine's 16 floats; HLSL takes 16 floats, assembly four registers
// (or none for the matrices assembly programs do not get).
int sendMatrix(const matrix4& m, int isHLSL, bool assemblyToo, float out[16]) {
  // Returning 0 before writing leaves out untouched for a value the program cannot take.
  if (!isHLSL && !assemblyToo) return 0;
  std::memcpy(out, m.pointer(), 16 * sizeof(float));
  // For assembly, the 16 floats fill four consecutive four-float registers, starting at the
  // variable's register.
  return isHLSL ? 16 : 4;
}

// Four floats: HLSL takes 4, assembly one register (or none).
int sendFour(float x, float y, float z, float w, int isHLSL, bool assemblyToo, float out[16]) {
  if (!isHLSL && !assemblyToo) return 0;
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
  return isHLSL ? 4 : 1;
}

int lightData(int id, int isHLSL, const ShaderDrawState* state, float out[16]) {
  // Ids from LightPos1 on belong to the second visible light.
  const int index = id < SHADER_AUTO_LIGHT_POS1 ? 0 : 1;
  const irr::video::SLight* light = state->lights[index];
  // A missing light sends nothing at all.
  if (!light) return 0;
  // The four kinds repeat in the same order for each light, so the offset modulo 4 picks one. For
  // example, LightDiffuse1 is 6 past LightPos0, 6 % 4 = 2, which gives the diffuse colour of light
  // 1.
  switch ((id - SHADER_AUTO_LIGHT_POS0) % 4) {
    // The position has w = 1 (a point) and the direction has w = 0 (a vector); both reach assembly
    // programs, while the two colours (assemblyToo false) reach only HLSL.
    case 0: return sendFour(light->Position.X, light->Position.Y, light->Position.Z, 1.0f, isHLSL, true, out);
    case 1: return sendFour(light->Direction.X, light->Direction.Y, light->Direction.Z, 0.0f, isHLSL, true, out);
    case 2: {
      const irr::video::SColorf& c = light->DiffuseColor;
      return sendFour(c.r, c.g, c.b, c.a, isHLSL, false, out);
    }
    default: {
      const irr::video::SColorf& c = light->AmbientColor;
      return sendFour(c.r, c.g, c.b, c.a, isHLSL, false, out);
    }
  }
}

int automaticData(int id, int isHLSL, const ShaderDrawState* state, float out[16]) {
  const matrix4& P = state->projection;
  const matrix4& V = state->view;
  const matrix4& W = state->world;
  switch (id) {
    case SHADER_AUTO_TIME:  // one float, or one register of four copies
      sendFour(state->time, state->time, state->time, state->time, isHLSL, true, out);
      return 1;
    // The plain names send the transposed engine matrix, and the ...Transpose names send the
    // engine matrix as stored. Among the matrices, only WorldViewProjection and the WorldView ones
    // reach assembly programs.
    case SHADER_AUTO_VIEW_PROJECTION: return sendMatrix(matrixProduct(P, V).getTransposed(), isHLSL, false, out);
    case SHADER_AUTO_VIEW_PROJECTION_TRANSPOSE: return sendMatrix(matrixProduct(P, V), isHLSL, false, out);
    case SHADER_AUTO_VIEW: return sendMatrix(V.getTransposed(), isHLSL, false, out);
    case SHADER_AUTO_VIEW_TRANSPOSE: return sendMatrix(V, isHLSL, false, out);
    case SHADER_AUTO_VIEW_POSITION:
      // Without an active camera there is no position, so nothing is sent.
      if (!state->cameraPosition) return 0;
      return sendFour(state->cameraPosition->X, state->cameraPosition->Y, state->cameraPosition->Z, 1.0f, isHLSL,
                      false, out);
    case SHADER_AUTO_WORLD_VIEW_PROJECTION:
      // The product is built as (P*V)*W, each step in the engine's operand order.
      return sendMatrix(matrixProduct(matrixProduct(P, V), W).getTransposed(), isHLSL, true, out);
    case SHADER_AUTO_WORLD_VIEW_PROJECTION_TRANSPOSE:
      return sendMatrix(matrixProduct(matrixProduct(P, V), W), isHLSL, true, out);
    case SHADER_AUTO_WORLD_VIEW: return sendMatrix(matrixProduct(V, W).getTransposed(), isHLSL, true, out);
    case SHADER_AUTO_WORLD_VIEW_TRANSPOSE: return sendMatrix(matrixProduct(V, W), isHLSL, true, out);
    case SHADER_AUTO_WORLD_VIEW_INVERSE:
      return sendMatrix(matrixInverse(matrixProduct(V, W)).getTransposed(), isHLSL, true, out);
    case SHADER_AUTO_WORLD_VIEW_INVERSE_TRANSPOSE:
      return sendMatrix(matrixInverse(matrixProduct(V, W)), isHLSL, true, out);
    case SHADER_AUTO_WORLD_INVERSE: return sendMatrix(matrixInverse(W).getTransposed(), isHLSL, false, out);
    case SHADER_AUTO_WORLD_INVERSE_TRANSPOSE: return sendMatrix(matrixInverse(W), isHLSL, false, out);
    case SHADER_AUTO_WORLD: return sendMatrix(W.getTransposed(), isHLSL, false, out);
    case SHADER_AUTO_WORLD_TRANSPOSE: return sendMatrix(W, isHLSL, false, out);
    default:
      // The eight light ids are contiguous, from LightPos0 to LightAmbient1; any other unknown id
      // sends nothing.
      if (id >= SHADER_AUTO_LIGHT_POS0 && id <= SHADER_AUTO_LIGHT_AMBIENT1) return lightData(id, isHLSL, state, out);
      return 0;
  }
}

}  // namespace

int shaderVariableData(const ShaderVariable* variable, int isHLSL, const ShaderDrawState* state, float out[16]) {
  // An automatic variable's first value word holds its id, not a float.
  if (variable->isAuto) return automaticData(shaderVariableAutoId(variable), isHLSL, state, out);
  // A float4x4 variable that is not automatic has no stored value and sends nothing.
  if (variable->type < SHADER_FLOAT || variable->type > SHADER_FLOAT4) {
    std::printf("ERROR: Shader callback: real value not supported for '%s'\n", variable->name);
    return 0;
  }
  // All four words are copied whatever the type, and the count decides how many the program reads:
  // a float3 gives 3 floats to HLSL, or one whole register to assembly.
  std::memcpy(out, variable->value, 4 * sizeof(float));
  return isHLSL ? variable->type + 1 : 1;
}
