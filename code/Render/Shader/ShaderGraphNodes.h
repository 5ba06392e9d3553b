#pragma once

namespace korvane::render
{

/*! Links every node type into a program that reads shader graphs: graphs create their nodes
 * by type name only, so nothing else would pull in the types no emitter names.
 */
void linkShaderGraphNodes();

}
