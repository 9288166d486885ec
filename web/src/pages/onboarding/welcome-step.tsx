import { useState } from "react";
import { SignInForm } from "../../components/sign-in-form";
import { useDevTools } from "../../hooks/use-dev-tools";
import { StepColumn, StepHeading, StepLine } from "./step-column";

export function WelcomeStep({ onSignedIn }: { onSignedIn(): void }) {
  const { showDevTools } = useDevTools();
  const [sent, setSent] = useState(false);
  return (
    <StepColumn>
      {!sent && (
        <>
          <StepHeading>Say more, type less</StepHeading>
          <StepLine>TarnWick transcribes in the cloud. Create your account to start.</StepLine>
        </>
      )}
      <SignInForm
        defaultMode="signup"
        showDevSignIn
        hideHeading
        devToolsVisible={showDevTools}
        onSentChange={setSent}
        onSignedIn={onSignedIn}
      />
    </StepColumn>
  );
}
