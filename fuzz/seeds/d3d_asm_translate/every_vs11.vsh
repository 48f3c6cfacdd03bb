; Every vs_1_1 instruction, with modifiers, masks, swizzles and relative constants.
vs_1_1
dcl_position v0
dcl_normal v1
dcl_color0 v2
dcl_color1 v4
dcl_texcoord0 v3
dcl_tangent v5
dcl_binormal v6
def c95, 1.0, 0.5, -0.25, 2.0   /* fixed constant */
m4x4 oPos, v0, c0               // clip position
m3x3 r0.xyz, v1, c4
m3x2 r1.xy, v5, c4
m4x3 r2.xyz, v0, c8
m3x4 r3, v6, c4
dp3 r4.w, r0, r0
rsq r4.w, r4.w
mul r0, r0, r4.w
dp4 r5, v0, c12
add r6, c13, -v0
mad r7, r6, c14.x, -c95
sub r8, r7, r6.wzyx
min r9, r8, c95.y
max r9, r9, -c95.y
slt r10, r9, c95.zzzz
sge r11, r9, c95.z
rcp r10.x, r11.y
exp r10.y, r8.x
expp r10.z, r8.y
log r10.w, r9.x
logp r11.x, r9.y
frc r11.y, r8
lit r1, r0
dst r2, r10, r11
mov a0.x, c15.x
mov r3, c[a0.x + 16]
mad oD0, r3, v2, r1.y
mov oD1, v4
mov oT0, v3
mov oT1.xy, r2
mov oFog, r9.w
mov oPts, c95.x
nop
