#pragma once

namespace palisar
{

/*! Makes sure the types that stored data and connection strings name, and that nothing else in
 * the program refers to, are registered (settings values, database providers, mesh and sound
 * resources, grains, stream decoders, entity data and post-processing steps).
 */
void registerStoredTypes();

}
