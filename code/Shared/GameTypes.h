#pragma once

namespace game
{

/*! Makes sure the game's types that stored data names, and that nothing else in the program
 * refers to, are registered before anything is read by type name.
 */
void registerGameTypes();

}
