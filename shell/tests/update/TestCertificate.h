#pragma once
// A self-signed certificate for 127.0.0.1 (valid until 2126) and its key: the HTTPS test server of the update tests.
inline constexpr char TestServerCertificate[] = R"(
-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUNM1VPt8Dqv+t+ibZ4wYe1lVFs0QwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNTA1MjMwMVoYDzIxMjYxMTIx
MDUyMzAxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQto/gyXXQIS18KtSCLO0OauX+/ceLiYoVnOo52pZ+vfVl78tpG7ONj
tRfXcE/3Mu8cKilLoWeif/eCBM53orvro2QwYjAdBgNVHQ4EFgQUburgydhXOW6G
sSguUKOxFHFNzoowHwYDVR0jBBgwFoAUburgydhXOW6GsSguUKOxFHFNzoowDwYD
VR0RBAgwBocEfwAAATAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUC
IFdS8bw9uBIeEISasC0QcUBCPX8YHafyh9nsf6ES7brbAiEA2Dq9Mf5+E3pdkLs/
FZ+6KlOfKlPENuq4MpzlXw4dcaw=
-----END CERTIFICATE-----
)";
inline constexpr char TestServerKey[] = R"(
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgOgD5p3LIbRkL8nY4
LWB4Vua2Z4CLjZzKOQeg+6yAypqhRANCAAQto/gyXXQIS18KtSCLO0OauX+/ceLi
YoVnOo52pZ+vfVl78tpG7ONjtRfXcE/3Mu8cKilLoWeif/eCBM53orvr
-----END PRIVATE KEY-----
)";
