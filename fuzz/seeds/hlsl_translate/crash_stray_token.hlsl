float4x4 WorldViewProjection Eye;
float4 Eye;
float4 vertexMain(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }
float4 pixelMain() : COLOR { return Eye; }
