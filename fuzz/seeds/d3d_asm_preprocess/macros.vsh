#define M(d, a, b) mul d, a, b
#define C(n) c ## n
vs_1_1
dcl_position v0
#if defined(M) && (2 * 3 > 5) || 0
m4x4 oPos, v0, c[0]
#elif 1
#else
#endif
M(oD0, v0, C(4))
