; vs_2_0 instructions beyond vs_1_1.
vs_2_0
dcl_position v0
dcl_normal v1
dcl_texcoord1 v2
def c250, 3.14159265, 0.5, 2.0, -1.0
def c248, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668
def c249, -0.020833334, -0.12500000, 1.0, 0.50000000
defi i0, 4, 0, 1, 0
defb b0, true
m4x4 oPos, v0, c0
abs r0, v1
crs r1.xyz, v1, c4
lrp r2, c250.y, r0, r1
nrm r3, r2
pow r4, r3.x, c250.z
sgn r5, v1, r6, r7
sincos r6.xy, c250.x, c248, c249
mova a0, c5
mov r7, c[a0.y + 100]
mov r8, c10[a0.x]
exp r9.x, c250.w
log r9.y, c250.z
expp r9.z, c250.y
logp r9.w, c250.z
add r10, r7, r8
mad oD0, r10, r9, r6.y
mov oT0, v2
mov oT1, r4
mov oT2, r5
