// resource_ids: the resources in which a packaged copy of the program carries its demo.
#pragma once

#define CAB_RESOURCE_TYPE "CAB"
#define RES_DEMO_DATA 500     // scenes, meshes, textures, shader files and the ".demo.ini"
#define RES_DEMO_MUSIC 501    // the music files under the music directory's name
#define RES_DEMO_LOADING 502  // "loading.png"
