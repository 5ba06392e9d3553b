#pragma once

namespace korvane::db
{

/*! Names every message class, so that all of them are linked and registered wherever the
 * transport is: a reply is created by its type name, which nothing else would link.
 */
void linkMessageTypes();

}
