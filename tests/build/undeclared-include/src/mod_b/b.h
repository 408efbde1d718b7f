/*
 * Declares b() for the other modules, whose sources include it.
 */
#pragma once

int b();
