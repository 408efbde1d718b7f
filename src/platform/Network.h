#pragma once

class QNetworkAccessManager;

//! The process's one HTTP client.
namespace network {

//! The shared QNetworkAccessManager, made on first use as a child of the application object, so
//! that it goes before the application does. It belongs to the main thread: call this only there,
//! and send every request from there. Callers delete their replies themselves (deleteLater).
QNetworkAccessManager &shared();

} // namespace network
