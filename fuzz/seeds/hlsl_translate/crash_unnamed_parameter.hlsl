void vertexMain(int){}
