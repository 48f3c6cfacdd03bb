// Direct3D 9 HLSL using much of what vs_3_0 and ps_3_0 offer: intrinsics, casts, loops,
// struct constants, every sampler kind, reserved GLSL words as names, VFACE and VPOS.
float4x4 WorldViewProjection;
float4x4 World;
float Time0_X;
float4 LightPos0;
float4 colours[3];
float4 sample;
float3 input;
struct Tint { float4 mul; float add; };
Tint tint;
sampler2D base : register(s0);
sampler2D detail;
samplerCUBE environment;
sampler3D volume;
struct VS_OUTPUT {
  float4 Position : POSITION;
  float4 Diffuse : COLOR0;
  float4 Specular : COLOR1;
  float2 Tex : TEXCOORD0;
  float3 Normal : TEXCOORD1;
  float4 Proj : TEXCOORD2;
  float Fog : FOG;
};
float4 helper(float4 colour, float amount) { return lerp(colour, colours[1], saturate(amount)); }
VS_OUTPUT vertexMain(float4 pos : POSITION, float3 normal : NORMAL, float4 colour : COLOR0, float2 tex : TEXCOORD0,
                     float3 tangent : TANGENT, float3 binormal : BINORMAL) {
  VS_OUTPUT o;
  o.Position = mul(pos, WorldViewProjection);
  float3 n = normalize(mul(normal, (float3x3)World));
  o.Diffuse = helper(colour, dot(n, normalize(LightPos0.xyz - pos.xyz)));
  o.Specular = float4(cross(tangent, binormal), 1) * sample + float4(input, 0);
  o.Tex = tex + frac(Time0_X) + fmod(Time0_X, 2.0);
  o.Normal = n;
  o.Proj = o.Position;
  o.Fog = o.Position.z;
  for (int i = 0; i < 3; ++i) o.Diffuse += colours[i] * 0.1;
  return o;
}
float4 pixelMain(VS_OUTPUT i, float face : VFACE, float2 vpos : VPOS) : COLOR0 {
  float4 c = tex2D(base, i.Tex) * i.Diffuse + i.Specular;
  c += tex2Dproj(detail, i.Proj) + tex2Dbias(detail, float4(i.Tex, 0, 1)) + tex2Dlod(detail, float4(i.Tex, 0, 2));
  c += texCUBE(environment, reflect(i.Normal, float3(0, 0, 1))) + tex3D(volume, float3(i.Tex, 0.5));
  c += ddx(i.Tex.x) + ddy(i.Tex.y) + round(i.Fog) + sign(face) * 0.01 + vpos.x * 0.001;
  c = c * tint.mul + tint.add;
  clip(c.a + 1);
  return pow(abs(c), 1.2) + log(1 + exp(-c)) + smoothstep(0, 1, c) + step(0.5, c) + rsqrt(c * c + 1);
}
