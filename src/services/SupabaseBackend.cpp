#include "services/SupabaseBackend.h"

namespace kestrevale {

SupabaseBackend::SupabaseBackend(Settings settings, SecretStore &secretStore)
    : auth_(std::make_unique<SupabaseAuth>(
          SupabaseAuthSettings{
              .supabaseURL = settings.supabaseURL,
              .publicKey = settings.publicKey,
              .storageKey = settings.storageKey,
              .autoRefreshToken = settings.autoRefreshToken,
          },
          secretStore, network_)) {}

SupabaseBackend::~SupabaseBackend() = default;

} // namespace kestrevale
