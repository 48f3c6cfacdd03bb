// pulse.hlsl: the energy cube of the sample demo. The stripes of the surface's colour texture
// scroll with the scene time, the first visible light shades the faces, a rim brightens the
// silhouette, and a glow pulses twice per beat of the music, scaled by the scene's glowAmount.
//
// [VOLQ_BEGIN]
// function vertexMain pulseVertex;
// function pixelMain pulsePixel;
// float4x4 WorldViewProjection : WorldViewProjection : vertex;
// float4x4 World : World : vertex;
// float Time : Time0_X : pixel;
// float4 LightPos : LightPos0 : pixel;
// float4 LightColour : LightDiffuse0 : pixel;
// float4 Ambient : LightAmbient0 : pixel;
// float4 Eye : ViewPosition : pixel;
// float4 GlowColour : 0.25,0.85,1.0,1.0 : pixel;
// float glowAmount : 0.5 : pixel;
// texture 0 : Color;
// [VOLQ_END]

float4x4 WorldViewProjection;
float4x4 World;
float Time;
float4 LightPos;
float4 LightColour;
float4 Ambient;
float4 Eye;
float4 GlowColour;
float glowAmount;
sampler2D colourMap : register(s0);

struct PulseVertexOut {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 worldPosition : TEXCOORD1;
  float3 worldNormal : TEXCOORD2;
};

PulseVertexOut pulseVertex(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0) {
  PulseVertexOut o;
  o.position = mul(WorldViewProjection, position);
  o.uv = uv;
  o.worldPosition = mul(World, position).xyz;
  o.worldNormal = mul((float3x3)World, normal);
  return o;
}

float4 pulsePixel(float2 uv : TEXCOORD0, float3 worldPosition : TEXCOORD1, float3 worldNormal : TEXCOORD2) : COLOR0 {
  float3 n = normalize(worldNormal);
  float3 toLight = normalize(LightPos.xyz - worldPosition);
  float3 toEye = normalize(Eye.xyz - worldPosition);
  float diffuse = saturate(dot(n, toLight));
  float stripes = tex2D(colourMap, uv + float2(Time * 0.25, 0.0)).r;
  float beat = 0.5 + 0.5 * cos(Time * 6.2831853 * 3.2);  // 96 beats per minute, two pulses a beat
  float rim = pow(1.0 - saturate(dot(n, toEye)), 2.0);
  float3 base = float3(0.15, 0.4, 0.55) * stripes;
  float3 lit = base * (Ambient.rgb * 2.0 + LightColour.rgb * 10.0 * diffuse);
  float3 glow = GlowColour.rgb * (glowAmount * (0.3 + 0.7 * beat) * stripes + rim * 0.7);
  return float4(lit + glow, 1.0);
}
