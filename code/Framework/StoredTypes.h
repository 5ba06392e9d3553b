#pragma once

namespace palisar
{

/*! Makes sure the types that stored data and connection strings name, and that nothing else in
 * the program refers to, are registered (settings values, database providers, mesh and sound
 * resources, grains, stream decoders, entity data and post-processing steps).
 */
void registerStoredTypes();

/*! Makes sure the classes on this machine's parts that the settings name by type ("Render.Type",
 * "Audio.Type", "Online.Type", "Physics.Type", "Script.Type") are registered. The program that
 * starts the application calls it; the framework itself names none of them.
 */
void registerPlatformTypes();

}
